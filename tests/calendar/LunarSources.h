#pragma once

// The two independent sources the compiled-in lunar table is checked against: the stand-in
// service's astronomy (precise new moons, ICU's month naming) and liblunar-date's own tables.
#include <QDate>
#include <QList>
#include <QString>

namespace tokala::test {

// The first day of a lunar month.
struct MonthStart {
    QDate date;
    int year = 0; // the Gregorian year in which the lunar year's 正月初一 falls
    int month = 0; // 1…12
    bool isLeapMonth = false;

    friend bool operator==(const MonthStart &, const MonthStart &) = default;
};

// "2025-07-25 2025 闰6": how a disagreement reads in a failure message.
[[nodiscard]] QString describe(const MonthStart &start);

// Every month start in `from` … `to`, from each source.
[[nodiscard]] QList<MonthStart> astronomyMonthStarts(QDate from, QDate to);
[[nodiscard]] QList<MonthStart> lunarDateMonthStarts(QDate from, QDate to);

// Where the agreed calendar names a month differently from the astronomy: ICU puts the leap month
// of 1987 after the seventh month, the official calendar (and liblunar-date) after the sixth.
[[nodiscard]] QList<MonthStart> namingCorrections();

// The astronomy's month starts with those corrections: what the compiled-in table holds.
[[nodiscard]] QList<MonthStart> agreedMonthStarts(QDate from, QDate to);

// The range the table covers: the lunar years whose new year falls in 1949 … 2100, so that every
// day of 1950 … 2100 has a lunar date.
[[nodiscard]] inline QDate tableStart()
{
    return {1949, 1, 29};
}
[[nodiscard]] inline QDate tableEnd()
{
    return {2101, 1, 28};
}

} // namespace tokala::test
