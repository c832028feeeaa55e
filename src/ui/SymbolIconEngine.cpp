/*
 * Renders one symbol in one colour on demand through Symbols::cachedPixmap, so each size is drawn
 * once and then reused from QPixmapCache. pixmap and paint both go through scaledPixmap, which
 * turns device pixels back into a logical side. m_sizes only reports which sizes are available.
 */
#include "ui/SymbolIconEngine.h"

#include "ui/Symbols.h"

#include <QPainter>

#include <algorithm>

namespace tokala {

SymbolIconEngine::SymbolIconEngine(QString symbol, QColor color, QList<int> sizes)
    : m_symbol(std::move(symbol))
    , m_color(color)
    , m_sizes(std::move(sizes))
{ }

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    // Each listed side becomes a square size.
    for (const int side : std::as_const(m_sizes))
        sizes.append(QSize(side, side));
    return sizes;
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    // `size` is in device pixels (QIcon multiplies by `scale`). The symbols are square: the
    // smaller side, like QIcon's own engines.
    const int side = qRound(std::min(size.width(), size.height()) / (scale > 0 ? scale : 1.0));
    if (side <= 0)
        return {};
    return Symbols::cachedPixmap(m_symbol, side, m_color, scale);
}

void SymbolIconEngine::paint(
    QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // Rendering at the target's pixel ratio keeps the symbol sharp on high-density screens.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap drawn = scaledPixmap(rect.size() * scale, mode, state, scale);
    if (drawn.isNull())
        return;
    const QSize shown = drawn.deviceIndependentSize().toSize();
    // Centred in rect, since the square pixmap may be smaller than a rect that is not square.
    const QPoint corner = rect.center() - QPoint(shown.width() / 2, shown.height() / 2);
    painter->drawPixmap(QRect(corner, shown), drawn);
}

QIconEngine *SymbolIconEngine::clone() const
{
    // The clone holds the same symbol, colour and sizes, so copies of the icon draw alike.
    return new SymbolIconEngine(m_symbol, m_color, m_sizes);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("tokala.symbol");
}

} // namespace tokala
