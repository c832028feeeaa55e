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

inline constexpr QColor primary = detail::rgbF(0.424, 0.388, 1.0);
inline constexpr QColor light = detail::rgbF(0.608, 0.561, 1.0);
inline constexpr QColor canvas = detail::rgbF(1.0, 1.0, 1.0);
inline constexpr QColor card = detail::rgbF(1.0, 1.0, 1.0);
// Thin separators: the primary colour at 13 % opacity.
inline constexpr QColor hairline = detail::rgbF(0.424, 0.388, 1.0, 0.13);

} // namespace tokala::Brand
