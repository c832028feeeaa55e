#pragma once

#include <QColor>
#include <QFont>

// The text colours, system colours and font sizes views share, the nearest equivalents of a
// desktop's secondary and tertiary label colours and its caption and headline fonts.
namespace tokala::Style {

inline constexpr QColor primaryText {0x1d, 0x1d, 0x1f};
inline constexpr QColor secondaryText {0x6e, 0x6e, 0x73};
inline constexpr QColor tertiaryText {0xa1, 0xa1, 0xa6};
inline constexpr QColor controlBackground {0xf2, 0xf2, 0xf7};
inline constexpr QColor orange {0xff, 0x95, 0x00};
inline constexpr QColor red {0xff, 0x3b, 0x30};

enum class TextSize { caption2 = 10, caption = 11, callout = 12, body = 13, headline = 15 };

// The application font at one of the sizes above (pixels), bold for the headline.
[[nodiscard]] QFont font(TextSize size);

} // namespace tokala::Style
