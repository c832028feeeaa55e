/*
 * Finds a Gregorian date's place in the compiled lunar table. Each entry's 正月初一 is turned into a
 * Julian day number. find() binary-searches those numbers for the year that holds the date, and
 * position() then walks that year's month lengths to find the month and day. The table must be
 * non-empty and sorted by new-year day, because both the search and the end bound rely on it.
 */
#include "calendar/LunarYears.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace tokala::LunarYears {
namespace {

constexpr Year years[] = {
#include "calendar/LunarYears.inc"
};

constexpr int longMonth = 30;
constexpr int shortMonth = 29;

int monthLength(char length)
{
    // Any character other than 'L' counts as a 29-day month.
    return length == 'L' ? longMonth : shortMonth;
}

qint64 newYearDay(const Year &year)
{
    return QDate(year.year, year.month, year.day).toJulianDay();
}

// The day after the table's last day.
qint64 tableEnd()
{
    // back() requires at least one entry. The end is the last new year plus the lengths of all of
    // its months.
    const Year &last = std::span(years).back();
    qint64 end = newYearDay(last);
    for (const char *length = last.lengths; *length != '\0'; ++length)
        end += monthLength(*length);
    return end;
}

Position position(const Year &year, qint64 offset)
{
    // Index counts every month in order, the leap month included, so a leap year has 13 indices.
    const auto count = static_cast<int>(std::strlen(year.lengths));
    for (int index = 0; index < count; ++index) {
        const int length = monthLength(year.lengths[index]);
        if (offset < length) {
            const int day = static_cast<int>(offset) + 1;
            // Take leapMonth 4 as an example. Index 3 is month 4, index 4 is the leap month 4, and
            // index 5 is month 5. From the leap month onward the month number is the index itself.
            if (year.leapMonth == 0 || index < year.leapMonth)
                return {index + 1, day, false};
            return {index, day, index == year.leapMonth};
        }
        offset -= length;
    }
    // An offset past the year's last month gives the all-zero Position.
    return {};
}

} // namespace

std::span<const Year> all()
{
    return years;
}

std::optional<Position> find(QDate date)
{
    // Built once, on the first call, and read-only afterwards. C++ serializes the initialization
    // of a function-local static.
    static const QList<qint64> newYears = [] {
        QList<qint64> days;
        for (const Year &year : years)
            days.append(newYearDay(year));
        return days;
    }();
    static const qint64 end = tableEnd();
    if (!date.isValid())
        return std::nullopt;
    const qint64 day = date.toJulianDay();
    // Days before the first new year, or on or after tableEnd(), have no lunar date.
    if (day < newYears.first() || day >= end)
        return std::nullopt;
    // upper_bound finds the first new year after the day, so the entry before it is the year
    // holding the day. A day that is itself a new year has an offset of 0, which is day 1 of month
    // 1.
    const auto next = std::upper_bound(newYears.cbegin(), newYears.cend(), day);
    const auto index = std::distance(newYears.cbegin(), next) - 1;
    return position(std::span(years)[static_cast<std::size_t>(index)], day - *std::prev(next));
}

} // namespace tokala::LunarYears
