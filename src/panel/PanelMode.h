#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tokala {

// The four tabs of the panel's full layout. The raw value is the tab's label.
enum class PanelMode { calendar, all, done, logs };

inline constexpr std::array<PanelMode, 4> allPanelModes {
    PanelMode::calendar, PanelMode::all, PanelMode::done, PanelMode::logs};

// "日历", "全部", "已完成", "记录".
[[nodiscard]] QString rawValue(PanelMode mode);
// Nothing for a text that is not one of the four labels.
[[nodiscard]] std::optional<PanelMode> panelModeFromRawValue(QStringView raw);
// A plain identifier for object names: "calendar", "all", "done", "logs".
[[nodiscard]] QString identifier(PanelMode mode);

} // namespace tokala
