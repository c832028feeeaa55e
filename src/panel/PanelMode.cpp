/*
 * Maps each PanelMode to its tab label and to a plain identifier, and a label back to its mode.
 * The reverse lookup compares against rawValue itself, so the labels and the parsing cannot
 * disagree.
 */
#include "panel/PanelMode.h"

namespace tokala {

QString rawValue(PanelMode mode)
{
    switch (mode) {
    case PanelMode::calendar:
        return QStringLiteral("日历");
    case PanelMode::all:
        return QStringLiteral("全部");
    case PanelMode::done:
        return QStringLiteral("已完成");
    case PanelMode::logs:
        return QStringLiteral("记录");
    }
    // Reached only for a value outside the four enumerators, which gets an empty label.
    return {};
}

std::optional<PanelMode> panelModeFromRawValue(QStringView raw)
{
    for (const PanelMode mode : allPanelModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString identifier(PanelMode mode)
{
    switch (mode) {
    case PanelMode::calendar:
        return QStringLiteral("calendar");
    case PanelMode::all:
        return QStringLiteral("all");
    case PanelMode::done:
        return QStringLiteral("done");
    case PanelMode::logs:
        return QStringLiteral("logs");
    }
    return {};
}

} // namespace tokala
