#pragma once

#include <QColor>
#include <QFont>

// The text colours, system colours and font sizes views share, the nearest equivalents of a
// desktop's secondary and tertiary label colours and its caption and headline fonts.
namespace tokala::Style {

// The shared colours of one colour scheme.
struct TextColours final {
    QColor primaryText;
    QColor secondaryText;
    QColor tertiaryText;
    QColor controlBackground;
    QColor orange;
    QColor red;
};

inline constexpr TextColours lightText {
    .primaryText {0x1d, 0x1d, 0x1f},
    .secondaryText {0x6e, 0x6e, 0x73},
    .tertiaryText {0xa1, 0xa1, 0xa6},
    .controlBackground {0xf2, 0xf2, 0xf7},
    .orange {0xff, 0x95, 0x00},
    .red {0xff, 0x3b, 0x30},
};

inline constexpr TextColours darkText {
    .primaryText {0xf5, 0xf5, 0xf7},
    .secondaryText {0xa1, 0xa1, 0xa6},
    .tertiaryText {0x6e, 0x6e, 0x73},
    .controlBackground {0x2c, 0x2c, 0x2e},
    .orange {0xff, 0x9f, 0x0a},
    .red {0xff, 0x45, 0x3a},
};

namespace detail {
// The scheme in force; set once at start (Appearance::apply), before any view is built.
inline constinit TextColours current = lightText;
} // namespace detail

// References into the current scheme: bound at compile time, so they are valid before any
// static initialiser runs, and they read whatever scheme was applied last.
inline constinit const QColor &primaryText = detail::current.primaryText;
inline constinit const QColor &secondaryText = detail::current.secondaryText;
inline constinit const QColor &tertiaryText = detail::current.tertiaryText;
inline constinit const QColor &controlBackground = detail::current.controlBackground;
inline constinit const QColor &orange = detail::current.orange;
inline constinit const QColor &red = detail::current.red;

enum class TextSize { caption2 = 10, caption = 11, callout = 12, body = 13, headline = 15 };

// The application font at one of the sizes above (pixels), bold for the headline.
[[nodiscard]] QFont font(TextSize size);

} // namespace tokala::Style
