#pragma once

#include <QLatin1StringView>
#include <QPalette>

#include <optional>

namespace tokala {

enum class ColorScheme { light, dark };

// Which colour scheme the views draw with (Style's and Brand's colours), chosen at start before
// any window is built, and the application palette that goes with it, so that Qt's own widgets
// (fields, menus, scroll bars) agree with ours.
namespace Appearance {

// "dark" or "light" pins the scheme, whatever the desktop prefers (the demo and tests use it).
inline constexpr QLatin1StringView environmentVariable {"TOKALA_COLOR_SCHEME"};

// The scheme the environment variable pins, if it names one.
[[nodiscard]] std::optional<ColorScheme> pinned();
// Dark when the palette's window is darker than its text.
[[nodiscard]] ColorScheme fromPalette(const QPalette &palette);
// The pinned scheme, else the one `platformPalette` suggests.
[[nodiscard]] ColorScheme detect(const QPalette &platformPalette);

// The scheme applied last (light until something is applied).
[[nodiscard]] ColorScheme current();
// Switches the shared colours to `scheme`. In dark the application palette becomes
// palette(dark); in light the desktop's own palette comes back (palette(light) when that one is
// dark). Views built before keep the colours they were built with.
void apply(ColorScheme scheme);
// A change the desktop asked for: applies `scheme` unless it is in force already. The
// application palette changes at once and windows built from now on take the new colours;
// windows already built keep theirs until the next start.
void follow(ColorScheme scheme);
// The application palette made from the scheme's shared colours.
[[nodiscard]] QPalette palette(ColorScheme scheme);

} // namespace Appearance
} // namespace tokala
