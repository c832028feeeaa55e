/*
 * Runs data-driven Qt tests of the lunar-calendar lookups: each `_data` slot builds a table of
 * rows, and its paired slot fetches one row at a time and compares. `computeLabel` and `label`
 * turn a `DayKey` into a short label, `lunarDay` turns a `QDate` into month, day and leap flag,
 * `weekdayName` names the weekday, and `monthName` and `dayName` name plain numbers. Rows cover
 * both ends of the table, leap months and keys that are not days, for which the label lookups
 * answer with an empty string.
 */
#include "calendar/LunarCalendar.h"

#include <QTest>

using namespace tokala;

class TestLunarCalendar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void computeLabel_data();
    void computeLabel();
    void labelIsCachedComputeLabel();
    void lunarDay_data();
    void lunarDay();
    void weekdayName_data();
    void weekdayName();
    void names_data();
    void names();
};

void TestLunarCalendar::computeLabel_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("label");

    // A label names the month on its first day and the day number on any other day, as the next
    // three rows show across the 2025 new year.
    QTest::newRow("last day of the year") << "2025-01-28"
                                          << "廿九";
    QTest::newRow("new year shows the month") << "2025-01-29"
                                              << "正月";
    QTest::newRow("second day") << "2025-01-30"
                                << "初二";
    QTest::newRow("sixth month") << "2025-06-25"
                                 << "六月";
    // A leap month's first day carries the same name as the ordinary month it follows, so the
    // label alone cannot tell the two sixth months apart; `lunarDay` carries the leap flag for
    // that.
    QTest::newRow("leap sixth month, named like the sixth") << "2025-07-25"
                                                            << "六月";
    QTest::newRow("leap sixth month, second day") << "2025-07-26"
                                                  << "初二";
    QTest::newRow("seventh month after the leap one") << "2025-08-23"
                                                      << "七月";
    QTest::newRow("thirtieth day") << "2025-02-27"
                                   << "三十";
    QTest::newRow("tenth month") << "2025-11-20"
                                 << "十月";
    QTest::newRow("eleventh month") << "2025-12-20"
                                    << "冬月";
    QTest::newRow("twelfth month") << "2026-01-19"
                                   << "腊月";
    // This row expects the month name, so 2027-02-06 itself counts as the first day of the year.
    QTest::newRow("new moon just before Beijing midnight") << "2027-02-06"
                                                           << "正月";
    // The first and last Gregorian days of the span still inside the table, just before the two
    // rows outside it.
    QTest::newRow("first day of 1950") << "1950-01-01"
                                       << "十三";
    QTest::newRow("last day of 2100") << "2100-12-31"
                                      << "腊月";
    QTest::newRow("before the table") << "1949-01-28"
                                      << "";
    QTest::newRow("after the table") << "2101-01-29"
                                     << "";
    // Keys that do not parse to a real date give an empty label rather than a failure, like dates
    // outside the table.
    QTest::newRow("not a day") << "2025-02-30"
                               << "";
    QTest::newRow("not a key") << "tomorrow"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLunarCalendar::computeLabel()
{
    QFETCH(QString, day);
    QFETCH(QString, label);
    // `DayKey` is built straight from the text, so invalid and empty keys reach `computeLabel`
    // unchanged.
    QCOMPARE(LunarCalendar::computeLabel(DayKey(day)), label);
}

void TestLunarCalendar::labelIsCachedComputeLabel()
{
    const DayKey day(QStringLiteral("2025-01-29"));
    QCOMPARE(LunarCalendar::label(day), QStringLiteral("正月"));
    // A second call on the same key must give the same answer as the first, so a stored value is
    // checked against what `computeLabel` gives.
    QCOMPARE(LunarCalendar::label(day), QStringLiteral("正月"));
    QCOMPARE(LunarCalendar::label(DayKey(QStringLiteral("2025-01-30"))), QStringLiteral("初二"));
    // An unparsable key gives a null `QString` through `label` as well.
    QCOMPARE(LunarCalendar::label(DayKey(QStringLiteral("junk"))), QString());
}

void TestLunarCalendar::lunarDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("isLeapMonth");

    QTest::newRow("new year 2025") << QDate(2025, 1, 29) << 1 << 1 << false;
    // The sixth month of 2025 has 30 days: 24 July is its 30th and 25 July opens the leap sixth
    // month, which reports month 6 with `isLeapMonth` set.
    QTest::newRow("last day of the sixth month") << QDate(2025, 7, 24) << 6 << 30 << false;
    QTest::newRow("leap sixth month") << QDate(2025, 7, 25) << 6 << 1 << true;
    // The leap month has 29 days, from 25 July to 22 August, and the ordinary seventh month
    // follows on 23 August.
    QTest::newRow("last day of the leap month") << QDate(2025, 8, 22) << 6 << 29 << true;
    QTest::newRow("seventh month") << QDate(2025, 8, 23) << 7 << 1 << false;
    QTest::newRow("1987 leap sixth month") << QDate(1987, 7, 26) << 6 << 1 << true;
    QTest::newRow("mid-autumn 2026") << QDate(2026, 9, 25) << 8 << 15 << false;
}

void TestLunarCalendar::lunarDay()
{
    QFETCH(QDate, date);
    const auto lunar = LunarCalendar::lunarDay(date);
    // `lunarDay` returns something that tests false outside the table; every row here lies inside
    // it, so it must be set.
    QVERIFY(lunar);
    QTEST(lunar->month, "month");
    QTEST(lunar->day, "day");
    QTEST(lunar->isLeapMonth, "isLeapMonth");
}

void TestLunarCalendar::weekdayName_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("name");

    QTest::newRow("Thursday") << "2024-12-05"
                              << "周四";
    QTest::newRow("Sunday") << "2024-12-01"
                            << "周日";
    QTest::newRow("Monday") << "2024-12-02"
                            << "周一";
    QTest::newRow("Saturday") << "2024-12-07"
                              << "周六";
    // Weekday names do not depend on the lunar table, so a day well before it still gets one; only
    // unparsable keys answer empty.
    QTest::newRow("outside the lunar table") << "1900-01-01"
                                             << "周一";
    QTest::newRow("not a day") << "2024-13-01"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLunarCalendar::weekdayName()
{
    QFETCH(QString, day);
    QTEST(LunarCalendar::weekdayName(DayKey(day)), "name");
}

void TestLunarCalendar::names_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");

    // `monthName` answers for 1 to 12 and `dayName` for 1 to 30; 0, 31 and negatives give an empty
    // string for both, and 13 to 30 only have a day name.
    QTest::newRow("0") << 0 << ""
                       << "";
    QTest::newRow("1") << 1 << "正月"
                       << "初一";
    QTest::newRow("10") << 10 << "十月"
                        << "初十";
    // 11 and 12 have month names of their own rather than the pattern used for 1 to 10, while
    // their day names keep the pattern.
    QTest::newRow("11") << 11 << "冬月"
                        << "十一";
    QTest::newRow("12") << 12 << "腊月"
                        << "十二";
    QTest::newRow("13") << 13 << ""
                        << "十三";
    QTest::newRow("20") << 20 << ""
                        << "二十";
    QTest::newRow("21") << 21 << ""
                        << "廿一";
    QTest::newRow("30") << 30 << ""
                        << "三十";
    QTest::newRow("31") << 31 << ""
                        << "";
    QTest::newRow("-1") << -1 << ""
                        << "";
}

void TestLunarCalendar::names()
{
    QFETCH(int, number);
    QTEST(LunarCalendar::monthName(number), "month");
    QTEST(LunarCalendar::dayName(number), "day");
}

// No GUI is needed: the lookups are plain functions run under a core application.
QTEST_GUILESS_MAIN(TestLunarCalendar)
#include "tst_lunarcalendar.moc"
