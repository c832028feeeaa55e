#pragma once

#include <QPixmap>
#include <QString>

// The icons of scenes and categories. The service sends each as a short text, usually an emoji;
// it is drawn as that text. An icon that carries an image instead ("data:image/png;base64,…") is
// decoded within fixed bounds. Anything else, or anything too large or broken, gives a plain
// placeholder: an icon never takes more than a bounded amount of memory or time to draw.
namespace tokala::SceneIcon {

// What an icon text holds.
enum class Kind {
    glyph, // text to draw: its first grapheme clusters
    image, // an inline image ("data:image/…;base64,…") within the size bounds
    none, // empty, unusable or out of bounds: the placeholder
};

// Longest icon text read at all (an inline image's whole "data:" text included).
inline constexpr qsizetype maxIconText = 64 * 1024;
// Largest width or height of an inline image, in pixels.
inline constexpr int maxImageSide = 512;
// At most this many grapheme clusters of a glyph icon are drawn.
inline constexpr int maxGlyphClusters = 2;

[[nodiscard]] Kind kindOf(const QString &icon);

// The icon at `size` × `size` device-independent pixels, sharp at the given pixel ratio; the
// placeholder for Kind::none. Never null for a positive size.
[[nodiscard]] QPixmap pixmap(const QString &icon, int size, qreal devicePixelRatio = 1.0);

// The same through the application's pixmap cache, for views that paint the same icons again
// and again (list rows). GUI thread only.
[[nodiscard]] QPixmap cachedPixmap(const QString &icon, int size, qreal devicePixelRatio = 1.0);

// The plain placeholder.
[[nodiscard]] QPixmap placeholder(int size, qreal devicePixelRatio = 1.0);

} // namespace tokala::SceneIcon
