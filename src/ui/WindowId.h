#pragma once

#include <QLatin1StringView>
#include <QSize>
#include <QStringView>

namespace tokala {

// The program's single-instance windows. Views ask for one by its id (PanelEnvironment); the
// application creates it on first use and brings it forward (WindowRegistry).
enum class WindowId { main, dukaStore, newReminder };

// The window's stable name, which is also its object name: "main", "dukaStore", "newReminder".
[[nodiscard]] constexpr QLatin1StringView windowKey(WindowId id)
{
    switch (id) {
    case WindowId::main:
        return QLatin1StringView("main");
    case WindowId::dukaStore:
        return QLatin1StringView("dukaStore");
    case WindowId::newReminder:
        return QLatin1StringView("newReminder");
    }
    return {};
}

// The window's title.
[[nodiscard]] constexpr QStringView windowTitle(WindowId id)
{
    switch (id) {
    case WindowId::main:
        return u"嘟卡提醒";
    case WindowId::dukaStore:
        return u"Duka Store";
    case WindowId::newReminder:
        return u"新建提醒";
    }
    return {};
}

// Every window is this size, fixed: the content is laid out for it.
inline constexpr QSize windowSize {336, 596};

} // namespace tokala
