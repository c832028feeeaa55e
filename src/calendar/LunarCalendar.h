#pragma once

#include "service/DayKey.h"

#include <QDate>
#include <QString>

#include <optional>

// Lunar dates and weekday names as the calendar and the forms write them. Day keys are calendar
// days of Beijing ("yyyy-MM-dd"); the lunar calendar is China's, from a table of 1949 … 2100
// (LunarYears.h), and a day outside it has no lunar date.
namespace tokala::LunarCalendar {

struct LunarDay {
    int month = 0; // 1…12; a leap month has the number of the month it repeats
    int day = 0; // 1…30
    bool isLeapMonth = false;
};

// The lunar month and day of a Beijing calendar day; nothing outside the table.
[[nodiscard]] std::optional<LunarDay> lunarDay(QDate date);

// What a calendar cell shows under the day number: the month's name on its first day ("正月",
// also for a leap month), else the day's name ("初二"); empty for an unreadable key or a day
// outside the table.
[[nodiscard]] QString computeLabel(const DayKey &day);

// computeLabel, computed once per day and process. Main thread only.
[[nodiscard]] QString label(const DayKey &day);

// "周日" … "周六"; empty for a key that is not a real day.
[[nodiscard]] QString weekdayName(const DayKey &day);

// 1…12 → "正月" … "腊月"; empty otherwise.
[[nodiscard]] QString monthName(int month);

// 1…30 → "初一" … "三十"; empty otherwise.
[[nodiscard]] QString dayName(int day);

} // namespace tokala::LunarCalendar
