#pragma once

#include "service/AccountRecords.h"
#include "service/DayKey.h"
#include "service/ReminderRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The lists, marks and counts the panel and the calendar read, computed from the store's data.
// Every function here is pure: the data and "today" come in as arguments, so each arrangement
// can be checked against a table of days without a clock.
//
// Days are day keys (DayKey) in China Standard Time; a reminder's due day is the service's text,
// compared with them as plain text, which orders such days by date.
namespace tokala {

// An accent colour, named for what it means; the views map it onto the palette in use.
enum class Tint {
    orange, // overdue
    primary, // today: the brand's primary colour
    secondaryLabel, // everything else: the palette's secondary text colour
};

// One titled section of reminders.
struct ReminderGroup final {
    QString id; // stable across refreshes: "overdue", "today", "soon" or a kind's raw value
    QString title;
    Tint tint = Tint::secondaryLabel;
    QList<Reminder> items; // in the order of the pending list

    bool operator==(const ReminderGroup &) const = default;
};

// Calendar marks: for each day, one dot per distinct kind due that day.
using DayDots = QHash<DayKey, QList<Tint>>;

namespace ReminderViews {

// The search text as it is applied: spaces (of any width) and tabs trimmed at both ends.
[[nodiscard]] QString trimmedKeyword(const QString &keyword);

// Whether `title` contains `trimmed` (already trimmed), ignoring case. An empty text matches.
[[nodiscard]] bool matchesKeyword(const QString &title, const QString &trimmed);

// What the pending list is sorted by: the due day, or "9999" when there is none, so that undated
// reminders come last.
[[nodiscard]] const QString &sortKey(const Reminder &reminder);

// The reminders still to do that match the search text, sorted by due day; reminders due the
// same day (and the undated ones) keep the service's order.
[[nodiscard]] QList<Reminder> pending(const QList<Reminder> &items, const QString &keyword);

// The same list as positions in `items`, for a caller that may not need the copies.
[[nodiscard]] std::vector<const Reminder *> pendingOrder(
    const QList<Reminder> &items, const QString &keyword);

// Copies of the reminders `order` points to.
[[nodiscard]] QList<Reminder> collect(const std::vector<const Reminder *> &order);

// Whether `list` holds the reminders `order` points to, in that order.
[[nodiscard]] bool holds(const QList<Reminder> &list, const std::vector<const Reminder *> &order);

// The calendar dots of a pending list.
[[nodiscard]] DayDots dots(const QList<Reminder> &pending);

// The name of each day of the holiday calendar; the first holiday listed for a day wins.
[[nodiscard]] QHash<DayKey, QString> holidayNames(const QList<Holiday> &holidays);

// How many pending reminders are due `today` or earlier (undated ones are not).
[[nodiscard]] qsizetype dueByCount(const QList<Reminder> &pending, const DayKey &today);

// By urgency: "已逾期" (before today), "今天", "未来 3 天" (after today, up to `limit`); only the
// groups that have reminders.
[[nodiscard]] QList<ReminderGroup> upcoming(
    const QList<Reminder> &pending, const DayKey &today, const DayKey &limit);

// By kind, in the order kinds are offered; reminders without a kind are in no group.
[[nodiscard]] QList<ReminderGroup> byType(const QList<Reminder> &pending);

// By kind, only the reminders due on `day`.
[[nodiscard]] QList<ReminderGroup> groupsOn(const QList<Reminder> &pending, const DayKey &day);

// The completed reminders that match the search text, in the service's order.
[[nodiscard]] QList<Reminder> visibleCompleted(
    const QList<Reminder> &completed, const QString &keyword);

// The holidays from `today` to `limit` (both included), by date; holidays of the same day keep
// the service's order.
[[nodiscard]] QList<Holiday> upcomingHolidays(
    const QList<Holiday> &holidays, const DayKey &today, const DayKey &limit);

// How many days the user has been registered at `now`, the registration day counting as day 1
// (and a registration in the future as well). `since` is an RFC 3339 date-time, with or without
// fractional seconds, or "yyyy-MM-dd HH:mm:ss" in UTC; nothing when it is absent, empty or none
// of these.
[[nodiscard]] std::optional<qint64> daysSince(
    const std::optional<QString> &since, const QDateTime &now);

} // namespace ReminderViews
} // namespace tokala
