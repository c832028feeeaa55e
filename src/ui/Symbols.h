#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringView>

// Symbols by the names the views use ("exclamationmark.circle", "bell"…), drawn from the SVG
// icons shipped in resources/symbols/ and tinted with one colour.
namespace tokala::Symbols {

// True when a symbol of that name is shipped.
[[nodiscard]] bool exists(QStringView name);

// The symbol at `size` × `size` device-independent pixels in `color`, sharp at the given pixel
// ratio; a null pixmap for an unknown name.
[[nodiscard]] QPixmap pixmap(
    QStringView name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// The same, drawn once and then taken from the application's pixmap cache: for views that paint
// the same symbols again and again (list rows). GUI thread only.
[[nodiscard]] QPixmap cachedPixmap(
    QStringView name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace tokala::Symbols
