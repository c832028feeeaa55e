#pragma once

#include "panel/PanelMode.h"
#include "service/AccountRecords.h"
#include "service/DayKey.h"
#include "store/ReminderViews.h"

#include <QList>
#include <QString>

namespace tokala {

class ReminderStore;

// The days rows write their dates against ("今天", "明天", "MM-dd"), in Beijing.
struct PanelDays final {
    DayKey today;
    DayKey tomorrow;

    // Today and tomorrow in Beijing now.
    [[nodiscard]] static PanelDays current();

    bool operator==(const PanelDays &) const = default;
};

// What one list of the panel shows, as the store's records: the groups of reminders, the
// completed ones, the delivery log, the holidays, and the line or state that stands in for an
// empty list. A list is drawn again only when this changes.
struct PanelContent final {
    PanelDays days;
    QString dayHeader; // the calendar's chosen day, written out ("5月7日 周四 · 今天")
    QList<ReminderGroup> groups;
    QList<Reminder> completed;
    QList<SendLog> logs;
    QList<Holiday> holidays; // the card "节日 · 节气"
    QString emptyLine; // set only when the list has nothing else to show
    bool emptyState = false; // the popup's "没有待办"

    bool operator==(const PanelContent &) const = default;
};

namespace PanelContents {

// "5月7日 周四", and " · 今天" when `day` is today.
[[nodiscard]] QString dayHeader(const DayKey &day, const DayKey &today);

// A tab of the window: the groups of `day` under its header (日历), all groups (全部), the
// completed reminders (已完成) or the delivery log (记录), each with its empty line.
[[nodiscard]] PanelContent calendar(PanelDays days, const DayKey &day, QList<ReminderGroup> groups);
[[nodiscard]] PanelContent all(PanelDays days, QList<ReminderGroup> groups);
[[nodiscard]] PanelContent done(PanelDays days, QList<Reminder> completed, bool keywordEmpty);
[[nodiscard]] PanelContent logs(PanelDays days, QList<SendLog> logs);
// The popup: the reminders by urgency, the coming holidays, and "没有待办" when there is nothing
// upcoming and nothing pending at all.
[[nodiscard]] PanelContent compact(
    PanelDays days, QList<ReminderGroup> upcoming, QList<Holiday> holidays, bool nothingPending);

// What the store has for a tab of the window (`day` is the calendar's chosen day) and for the
// popup, today being Beijing's.
[[nodiscard]] PanelContent forMode(const ReminderStore &store, PanelMode mode, const DayKey &day);
[[nodiscard]] PanelContent forPopup(const ReminderStore &store);

} // namespace PanelContents
} // namespace tokala
