/*
 * Chooses and installs the colour scheme. detect takes it from the environment variable or the
 * desktop palette. apply writes the matching Style and Brand colours into their shared current
 * values and sets the application palette, and follow does the same only when the scheme changes.
 * palette builds a full QPalette from the scheme's text and brand colours through setRoles: once
 * for the active and inactive groups, then once for the disabled group, whose text and highlight
 * are then dimmed. The applied scheme is kept in a file-local variable that current reports.
 */
#include "ui/ColorScheme.h"

#include "ui/Brand.h"
#include "ui/Style.h"
#include "util/Logging.h"

#include <QApplication>

namespace tokala::Appearance {
namespace {

// Starts light, as Brand's current palette does, until apply runs.
ColorScheme applied = ColorScheme::light;

void setRoles(QPalette &palette, QPalette::ColorGroup group, const Style::TextColours &text,
    const Brand::Palette &brand, bool dark)
{
    // Buttons and tooltips share one raised colour, a fixed grey in dark and the control
    // background in light, and the bevel roles below are derived from it.
    const QColor raised = dark ? QColor(0x3a, 0x3a, 0x3c) : text.controlBackground;
    palette.setColor(group, QPalette::Window, brand.canvas);
    palette.setColor(group, QPalette::WindowText, text.primaryText);
    palette.setColor(group, QPalette::Base, brand.card);
    palette.setColor(group, QPalette::AlternateBase, text.controlBackground);
    palette.setColor(group, QPalette::Text, text.primaryText);
    palette.setColor(group, QPalette::PlaceholderText, text.secondaryText);
    palette.setColor(group, QPalette::Button, raised);
    palette.setColor(group, QPalette::ButtonText, text.primaryText);
    palette.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
    palette.setColor(group, QPalette::ToolTipBase, raised);
    palette.setColor(group, QPalette::ToolTipText, text.primaryText);
    // Selected text reads at 4.5:1: dark on the lightened primary, white on a deeper one.
    palette.setColor(group, QPalette::Highlight, dark ? brand.primary : brand.primary.darker(120));
    palette.setColor(group, QPalette::HighlightedText, dark ? brand.canvas : QColor(Qt::white));
    palette.setColor(group, QPalette::Link, brand.primary);
    palette.setColor(group, QPalette::LinkVisited, brand.light);
    // The bevels Fusion draws around frames, buttons and scroll bars.
    palette.setColor(group, QPalette::Light, raised.lighter(130));
    palette.setColor(group, QPalette::Midlight, raised.lighter(110));
    palette.setColor(group, QPalette::Mid, dark ? raised.darker(130) : raised.darker(115));
    palette.setColor(group, QPalette::Dark, dark ? brand.canvas.darker(130) : raised.darker(150));
    palette.setColor(group, QPalette::Shadow, Qt::black);
}

} // namespace

std::optional<ColorScheme> pinned()
{
    const QString value = qEnvironmentVariable(environmentVariable.data()).trimmed().toLower();
    if (value == QLatin1String("dark"))
        return ColorScheme::dark;
    if (value == QLatin1String("light"))
        return ColorScheme::light;
    return std::nullopt;
}

ColorScheme fromPalette(const QPalette &palette)
{
    // Compares lightness alone: a window at 0.1 with text at 0.9 counts as dark, and equal
    // lightness counts as light.
    return palette.color(QPalette::Window).lightnessF()
            < palette.color(QPalette::WindowText).lightnessF()
        ? ColorScheme::dark
        : ColorScheme::light;
}

ColorScheme detect(const QPalette &platformPalette)
{
    if (const std::optional<ColorScheme> scheme = pinned())
        return *scheme;
    // Reached only when the variable is set but names neither scheme, such as "auto"; after the
    // warning, the desktop palette decides as if the variable were unset.
    if (qEnvironmentVariableIsSet(environmentVariable.data())) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("忽略 %1=%2：只认 dark 或 light")
                   .arg(environmentVariable, qEnvironmentVariable(environmentVariable.data()));
    }
    return fromPalette(platformPalette);
}

ColorScheme current()
{
    return applied;
}

QPalette palette(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    const Style::TextColours &text = dark ? Style::darkText : Style::lightText;
    const Brand::Palette &brand = dark ? Brand::darkPalette : Brand::lightPalette;
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        setRoles(palette, group, text, brand, dark);
    // The disabled group first gets the same roles as the others; its text roles and highlight are
    // then overridden with the tertiary and secondary text colours.
    setRoles(palette, QPalette::Disabled, text, brand, dark);
    for (const QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, text.tertiaryText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, text.secondaryText);
    return palette;
}

void apply(ColorScheme scheme)
{
    applied = scheme;
    const bool dark = scheme == ColorScheme::dark;
    // Brand's exported references point into detail::current, so assigning it here changes what
    // every later reader of Brand::primary and the other colours sees.
    Style::detail::current = dark ? Style::darkText : Style::lightText;
    Brand::detail::current = dark ? Brand::darkPalette : Brand::lightPalette;
    if (dark) {
        QApplication::setPalette(palette(ColorScheme::dark));
        return;
    }
    // A palette that sets no role gives the desktop's own back, and Qt follows it again.
    QApplication::setPalette(QPalette());
    // When light is chosen but the desktop's own palette is dark (for instance, when the variable
    // pins light), the built light palette replaces the desktop's palette.
    if (fromPalette(QApplication::palette()) == ColorScheme::dark)
        QApplication::setPalette(palette(ColorScheme::light));
}

void follow(ColorScheme scheme)
{
    // Returns early on a repeat, so a request for the scheme already in force neither logs nor
    // sets the palette again.
    if (scheme == applied)
        return;
    qCInfo(lcApp).noquote() << (scheme == ColorScheme::dark ? QStringLiteral("桌面改用深色外观")
                                                            : QStringLiteral("桌面改用浅色外观"));
    apply(scheme);
}

} // namespace tokala::Appearance
