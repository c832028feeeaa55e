#pragma once

#include <QLatin1StringView>
#include <QSize>
#include <QStringView>

// The application's three single-instance windows: the ids other parts open them by, and their
// titles. The main window's id is Shared::mainWindowID.
namespace tokala::Scenes {

inline constexpr QLatin1StringView dukaStoreID {"dukaStore"};
inline constexpr QLatin1StringView newReminderID {"newReminder"};

// Elsewhere the main window is recognised by this title.
inline constexpr QStringView mainTitle {u"嘟卡提醒"};
inline constexpr QStringView dukaStoreTitle {u"Duka Store"};
inline constexpr QStringView newReminderTitle {u"新建提醒"};

// Every window is this size, fixed: the content is laid out for it.
inline constexpr QSize windowSize {336, 596};

} // namespace tokala::Scenes
