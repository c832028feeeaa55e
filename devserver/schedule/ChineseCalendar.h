#pragma once

// Chinese (lunar) calendar conversions in China Standard Time.
//
// ICU's Chinese calendar names the months: which month of which year, and which months are leap
// months. ICU places new moons with a coarse orbit model, though, and starts a month on the wrong
// day when the new moon falls within some minutes of Beijing midnight (ICU 72: 正月 2027 on
// 7 February instead of the 6th, 正月 2030 on 2 February instead of the 3rd). So a month's first
// day is the day of the last precise new moon (Astronomy.h) on or before ICU's day 15 of that
// month, and its length runs to the next new moon. ICU's naming is kept; it places a leap month
// differently from the official calendar only in years whose major solar term falls within
// minutes of midnight: 1917, 1922 and 1987, and within the supported range 2147, 2172 and 2199.
//
// Supported for lunar years whose new year falls in kFirstCalendarYear − 1 … kLastCalendarYear + 1
// (Schedule.h); outside them every conversion is absent.

#include <QDate>

#include <optional>

namespace tokala::devserver::lunar {

struct LunarDate {
    int newYearGregorianYear = 0; // the Gregorian year in which this lunar year's 正月初一 falls
    int month = 0; // 1…12
    int day = 0; // 1…30
    bool isLeapMonth = false;

    friend bool operator==(const LunarDate &, const LunarDate &) = default;
};

// The Gregorian day of `day` in the regular (not leap) month `month` of the lunar year whose new
// year falls in `newYearGregorianYear`. Day 30 of a 29-day month gives the month's last day.
// Absent for month outside 1…12, day outside 1…30, or when ICU cannot compute it.
[[nodiscard]] std::optional<QDate> toGregorian(int newYearGregorianYear, int month, int day);

// The lunar date of a Gregorian day; absent for an invalid day or when ICU cannot compute it.
[[nodiscard]] std::optional<LunarDate> fromGregorian(QDate date);

} // namespace tokala::devserver::lunar
