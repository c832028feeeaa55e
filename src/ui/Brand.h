#pragma once

#include <QColor>

// The colour palette every view draws with (sRGB).
namespace tokala::Brand {

namespace detail {
// QColor keeps 16 bits per channel; rounding here keeps the palette's fractions exact to that.
[[nodiscard]] constexpr ushort channel(double fraction)
{
    return static_cast<ushort>(fraction * 0xffff + 0.5);
}

[[nodiscard]] constexpr QColor rgbF(double red, double green, double blue, double alpha = 1.0)
{
    return QColor(QColor::Rgb, channel(alpha), channel(red), channel(green), channel(blue));
}
} // namespace detail

// The brand colours of one colour scheme.
struct Palette final {
    QColor primary;
    QColor light;
    QColor canvas;
    QColor card;
    // Thin separators: the primary colour, mostly transparent.
    QColor hairline;
};

inline constexpr Palette lightPalette {
    .primary = detail::rgbF(0.424, 0.388, 1.0),
    .light = detail::rgbF(0.608, 0.561, 1.0),
    .canvas = detail::rgbF(1.0, 1.0, 1.0),
    .card = detail::rgbF(1.0, 1.0, 1.0),
    .hairline = detail::rgbF(0.424, 0.388, 1.0, 0.13),
};

// The primary colour is lightened until text in it reads at 4.5:1 on the canvas and on cards.
inline constexpr Palette darkPalette {
    .primary = detail::rgbF(0.55, 0.52, 1.0),
    .light = detail::rgbF(0.68, 0.65, 1.0),
    .canvas = QColor(0x1c, 0x1c, 0x1e),
    .card = QColor(0x2c, 0x2c, 0x2e),
    .hairline = detail::rgbF(0.55, 0.52, 1.0, 0.2),
};

namespace detail {
// The scheme in force; set once at start (Appearance::apply), before any view is built.
inline constinit Palette current = lightPalette;
} // namespace detail

// References into the current scheme: bound at compile time, so they are valid before any
// static initialiser runs, and they read whatever scheme was applied last.
inline constinit const QColor &primary = detail::current.primary;
inline constinit const QColor &light = detail::current.light;
inline constinit const QColor &canvas = detail::current.canvas;
inline constinit const QColor &card = detail::current.card;
inline constinit const QColor &hairline = detail::current.hairline;

} // namespace tokala::Brand
