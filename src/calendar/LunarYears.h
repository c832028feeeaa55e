#pragma once

#include <QDate>

#include <optional>
#include <span>

// The Chinese lunar calendar of 1949 … 2100 as a table compiled into the program, one entry per
// lunar year (LunarYears.inc, written by tests/calendar/lunar_table.cpp from precise new moons
// and checked against liblunar-date; docs/lunar.md says why).
namespace tokala::LunarYears {

struct Year {
    int year = 0; // the Gregorian year of its 正月初一
    int month = 0; // Gregorian month and day of its 正月初一
    int day = 0;
    int leapMonth = 0; // the month the leap month repeats, 0 when the year has none
    const char *lengths = ""; // the months in order, leap month included: 'L' 30 days, 'S' 29
};

struct Position {
    int month = 0; // 1…12
    int day = 0; // 1…30
    bool isLeapMonth = false;
};

[[nodiscard]] std::span<const Year> all();

// Where `date` falls in the table; nothing outside it or for an invalid date.
[[nodiscard]] std::optional<Position> find(QDate date);

} // namespace tokala::LunarYears
