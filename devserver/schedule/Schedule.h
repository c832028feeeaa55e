#pragma once

// The stand-in service's schedule engine: the day each reminder next falls due, and the holiday
// calendar. Pure functions; every calendar day is a day in China Standard Time (Asia/Shanghai),
// whatever the zone of the instants handed in or of the machine.
//
// Due days, per kind (ScheduleInput::type):
// - "todo" (config.date) and "countdown" (config.target_date) are one-shot: the occurrence is that
//   day, even when it lies in the past (an overdue reminder keeps showing its day). Once
//   `doneThrough` reaches that day the reminder has no further occurrence.
// - "birthday": yearly. Solar (`is_lunar` false or absent): `month`/`day`; 29 February falls on
//   28 February in a common year. Lunar (`is_lunar` true): `lunar_month`/`lunar_day` in the
//   Chinese calendar, always in the regular month, never in a leap month of the same number that
//   follows it; day 30 of a 29-day month falls on the month's last day (day 29). Lunar dates are
//   known for kFirstCalendarYear…kLastCalendarYear; beyond them a lunar birthday has no due day.
// - "annual": every month of `months` × every day of `days` (integers, any order); a day that does
//   not exist in a month (31 April, 30 February, 29 February in a common year) is skipped there.
// - "weekly": `mode` "all" (every day), "workday" (Monday to Friday, public holidays and their
//   make-up working days not considered; both ignore `weekdays`),
//   "custom" (the days of `weekdays`, 0 = Sunday … 6 = Saturday), or "interval" (start_date +
//   k × interval_days, k ≥ 0; before start_date the first occurrence is start_date).
// - "health": daily at the times of `intervals` ("HH:mm"; with the key absent, null or an empty
//   array, at the reminder's `time`): today while one of those times is still later than `now`,
//   otherwise tomorrow.
// - Any other type: no due day.
//
// Recurring kinds (all but todo and countdown) take the first occurrence on or after the
// reference day = max(today, doneThrough + 1). birthday, annual and weekly fire once a day, so an
// occurrence today counts until the day ends, even after its time has passed.
//
// nextFireDate = nextDate − advanceDays if that day is not before today, else nextDate itself.
// advanceDays is bounded to 0…kMaxAdvanceDays; health ignores it.
//
// A malformed configuration (a key of the wrong JSON type, a number out of range or not whole,
// an empty array where one is needed, a date "yyyy-MM-dd" or time "HH:mm" that does not parse,
// an unknown mode, an interval below 1 or above kMaxIntervalDays) gives no due days. So do an
// invalid `now` and a due day past the year 9999. Every search is bounded.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tokala::devserver {

struct ScheduleInput {
    QString type; // "todo", "birthday", "annual", "weekly", "countdown", "health"
    QJsonObject config; // the reminder's configuration, keys as on the wire
    qint64 advanceDays = 0;
    QString time = QStringLiteral("09:00"); // "HH:mm", China Standard Time
};

struct DueDays {
    std::optional<QDate> nextDate; // the next occurrence
    std::optional<QDate> nextFireDate; // the day the notice for that occurrence goes out

    friend bool operator==(const DueDays &, const DueDays &) = default;
};

inline constexpr qint64 kMaxAdvanceDays = 3660;
inline constexpr qint64 kMaxIntervalDays = 36600;

// `doneThrough`: the last occurrence the user completed.
[[nodiscard]] DueDays dueDays(
    const ScheduleInput &input, const QDateTime &now, std::optional<QDate> doneThrough = {});

// Until when the nextDate that dueDays gives at `now` holds as time goes on: the same day for
// every instant from `now` up to the instant returned, another day (or none) from it on. Absent
// when it never changes: one-shot kinds, and no due day at all (once there is none, later
// instants have none either). Instants before `now` may give another day.
// A recurring occurrence holds until its day has passed (to the start of the following day); a
// health occurrence until the last of its times of day on its day.
[[nodiscard]] std::optional<QDateTime> nextDateChangesAt(
    const ScheduleInput &input, const QDateTime &now, std::optional<QDate> doneThrough = {});

struct HolidayEntry {
    QDate date;
    QString name;
    QString type; // "holiday" (public holiday) or "term" (solar term)

    friend bool operator==(const HolidayEntry &, const HolidayEntry &) = default;
};

inline constexpr int kFirstCalendarYear = 1900;
inline constexpr int kLastCalendarYear = 2200;

// The public holidays (元旦, 春节, 清明节, 劳动节, 端午节, 中秋节, 国庆节) and the 24 solar terms
// of `year`, sorted by date; on a shared day the holiday comes first. Empty for a year outside
// kFirstCalendarYear…kLastCalendarYear.
[[nodiscard]] QList<HolidayEntry> holidayCalendar(int year);

// The zone every calendar day here is counted in.
[[nodiscard]] const QTimeZone &beijingTimeZone();

} // namespace tokala::devserver
