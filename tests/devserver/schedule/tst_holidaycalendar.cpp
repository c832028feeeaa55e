/*
 * Checks the holiday calendar together with the astronomy and lunar code it rests on.
 * holidayCalendar(year) is expected to give 24 solar terms and 7 holidays in date order; table
 * rows pin exact dates, including terms and new moons minutes from Beijing midnight, where the day
 * is easy to get wrong. Further tests compare solar longitude, delta T and new moon instants with
 * reference values within stated tolerances, then convert between Gregorian and lunar dates in
 * both directions. Each `_data` slot builds the rows that QtTest feeds to the slot of the same
 * name without the suffix.
 */
#include "schedule/Astronomy.h"
#include "schedule/ChineseCalendar.h"
#include "schedule/Schedule.h"

#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace tokala::devserver;

class TestHolidayCalendar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownDays_data();
    void knownDays();
    void shape_data();
    void shape();
    void sharedDayListsTheHolidayFirst();
    void yearsOutsideTheRangeAreEmpty_data();
    void yearsOutsideTheRangeAreEmpty();
    void apparentLongitudeMatchesTheWorkedExample();
    void seasonInstants_data();
    void seasonInstants();
    void deltaT_data();
    void deltaT();
    void newMoonMatchesTheWorkedExample();
    void newMoons_data();
    void newMoons();
    void lunarFromGregorian_data();
    void lunarFromGregorian();
    void lunarToGregorian_data();
    void lunarToGregorian();
    void lunarRoundTrip();
};

namespace {

// These are the only two values an entry's type may take; shape fails on any other.
const QString kHoliday = QStringLiteral("holiday");
const QString kTerm = QStringLiteral("term");

// Terms are listed in the order they fall within one Gregorian year, starting in January, because
// entries are sorted by date within a single year.
const QStringList kTermOrder = {QStringLiteral("小寒"), QStringLiteral("大寒"),
    QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰"), QStringLiteral("春分"),
    QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"), QStringLiteral("小满"),
    QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"), QStringLiteral("大暑"),
    QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"), QStringLiteral("秋分"),
    QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"), QStringLiteral("小雪"),
    QStringLiteral("大雪"), QStringLiteral("冬至")};

const QStringList kHolidayNames = {QStringLiteral("元旦"), QStringLiteral("春节"),
    QStringLiteral("清明节"), QStringLiteral("劳动节"), QStringLiteral("端午节"),
    QStringLiteral("中秋节"), QStringLiteral("国庆节")};

// Returns every match, so a duplicated entry shows up as two dates and fails a comparison against
// a one-element list.
QList<QDate> datesOf(const QList<HolidayEntry> &entries, const QString &name, const QString &type)
{
    QList<QDate> dates;
    for (const HolidayEntry &entry : entries) {
        if (entry.name == name && entry.type == type)
            dates.append(entry.date);
    }
    return dates;
}

} // namespace

void TestHolidayCalendar::knownDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("date");

    // Row names combine year and name, for example "2026 立春".
    const auto term = [](int year, const char *name, QDate date) {
        QTest::addRow("%d %s", year, name) << year << QString::fromUtf8(name) << kTerm << date;
    };
    const auto holiday = [](int year, const char *name, QDate date) {
        QTest::addRow("%d %s", year, name) << year << QString::fromUtf8(name) << kHoliday << date;
    };

    term(2026, "立春", QDate(2026, 2, 4));
    term(2026, "春分", QDate(2026, 3, 20));
    term(2026, "清明", QDate(2026, 4, 5));
    term(2026, "夏至", QDate(2026, 6, 21));
    term(2026, "秋分", QDate(2026, 9, 23));
    term(2026, "冬至", QDate(2026, 12, 22));
    term(2026, "小寒", QDate(2026, 1, 5));
    term(2025, "冬至", QDate(2025, 12, 21)); // 23:03 in Beijing: close to the day's end
    term(2025, "春分", QDate(2025, 3, 20));
    term(2025, "立春", QDate(2025, 2, 3));
    term(2024, "清明", QDate(2024, 4, 4));
    term(2024, "冬至", QDate(2024, 12, 21));
    term(2027, "立春", QDate(2027, 2, 4));
    term(2022, "冬至", QDate(2022, 12, 22));
    // Terms within minutes after Beijing midnight, which a 0.01° theory puts on the day before.
    term(2008, "小满", QDate(2008, 5, 21)); // 00:01
    term(2014, "惊蛰", QDate(2014, 3, 6)); // 00:02
    term(2016, "小暑", QDate(2016, 7, 7)); // 00:03

    holiday(2026, "元旦", QDate(2026, 1, 1));
    holiday(2026, "春节", QDate(2026, 2, 17));
    holiday(2026, "清明节", QDate(2026, 4, 5));
    holiday(2026, "劳动节", QDate(2026, 5, 1));
    holiday(2026, "端午节", QDate(2026, 6, 19));
    holiday(2026, "中秋节", QDate(2026, 9, 25));
    holiday(2026, "国庆节", QDate(2026, 10, 1));
    holiday(2027, "春节", QDate(2027, 2, 6));
    holiday(2027, "中秋节", QDate(2027, 9, 15));
    holiday(2025, "春节", QDate(2025, 1, 29));
    holiday(2025, "端午节", QDate(2025, 5, 31));
    holiday(2025, "中秋节", QDate(2025, 10, 6));
    holiday(2025, "清明节", QDate(2025, 4, 4));
    holiday(2024, "春节", QDate(2024, 2, 10));
    holiday(2024, "端午节", QDate(2024, 6, 10));
    holiday(2024, "中秋节", QDate(2024, 9, 17));
    holiday(2023, "春节", QDate(2023, 1, 22));
    // New moons within minutes of Beijing midnight: 2027-02-06 23:56, 2030-02-03 00:07.
    holiday(2030, "春节", QDate(2030, 2, 3));
    holiday(2020, "中秋节", QDate(2020, 10, 1));
}

void TestHolidayCalendar::knownDays()
{
    QFETCH(int, year);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QDate, date);

    // A one-element list requires exactly one entry with that name and type in the year.
    QCOMPARE(datesOf(holidayCalendar(year), name, type), QList<QDate> {date});
}

void TestHolidayCalendar::shape_data()
{
    QTest::addColumn<int>("year");
    // Every year here must lie inside the supported range; out-of-range years return an empty list
    // and would fail the size check.
    for (const int year : {1900, 1984, 2000, 2025, 2026, 2027, 2033, 2100, 2200})
        QTest::addRow("%d", year) << year;
}

void TestHolidayCalendar::shape()
{
    QFETCH(int, year);
    const QList<HolidayEntry> entries = holidayCalendar(year);
    // 24 terms plus 7 holidays gives 31 entries; a holiday and a term on the same day are still
    // two entries.
    QCOMPARE(entries.size(), 24 + 7);

    // Sorted by date, every day within the year.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // A term computed past Beijing midnight on the last evening of the year would land in the
        // next year and fail here.
        QCOMPARE(entries[i].date.year(), year);
        if (i > 0)
            QVERIFY(entries[i - 1].date <= entries[i].date);
    }

    // Every term once, in the order of the seasons, about 15 days apart.
    QStringList terms;
    QList<QDate> termDates;
    QStringList holidays;
    for (const HolidayEntry &entry : entries) {
        if (entry.type == kTerm) {
            terms.append(entry.name);
            termDates.append(entry.date);
        } else {
            QCOMPARE(entry.type, kHoliday);
            holidays.append(entry.name);
        }
    }
    QCOMPARE(terms, kTermOrder);
    for (qsizetype i = 1; i < termDates.size(); ++i) {
        const qint64 gap = termDates[i - 1].daysTo(termDates[i]);
        // A year divided by 24 terms is about 15.2 days, so each gap is 14 to 16; the failure
        // message names the later term.
        QVERIFY2(gap >= 14 && gap <= 16, qPrintable(terms[i]));
    }
    QCOMPARE(QSet<QString>(holidays.cbegin(), holidays.cend()),
        QSet<QString>(kHolidayNames.cbegin(), kHolidayNames.cend()));
    // The set comparison ignores repeats, so this count check catches a holiday listed twice.
    QCOMPARE(holidays.size(), kHolidayNames.size());

    // 清明节 is the day of the 清明 term; the lunar festivals keep their order.
    QCOMPARE(datesOf(entries, QStringLiteral("清明节"), kHoliday),
        datesOf(entries, QStringLiteral("清明"), kTerm));
    // The spring festival must fall between 21 January and 20 February of the same year.
    const QDate springFestival = datesOf(entries, QStringLiteral("春节"), kHoliday).value(0);
    QVERIFY(springFestival >= QDate(year, 1, 21) && springFestival <= QDate(year, 2, 20));
    QVERIFY(springFestival < datesOf(entries, QStringLiteral("端午节"), kHoliday).value(0));
    QVERIFY(datesOf(entries, QStringLiteral("端午节"), kHoliday).value(0)
        < datesOf(entries, QStringLiteral("中秋节"), kHoliday).value(0));
    // 国庆节 is a fixed Gregorian date, unlike the lunar festivals.
    QCOMPARE(datesOf(entries, QStringLiteral("国庆节"), kHoliday).value(0), QDate(year, 10, 1));
}

void TestHolidayCalendar::sharedDayListsTheHolidayFirst()
{
    // 2026: 清明节 and 清明 share 5 April. 2020: 中秋节 and 国庆节 share 1 October.
    const QList<HolidayEntry> entries2026 = holidayCalendar(2026);
    // The first entry on the shared day must be the holiday and the one right after it the term,
    // so on a shared day holidays sort ahead of terms.
    const auto qingming = std::find_if(entries2026.cbegin(), entries2026.cend(),
        [](const HolidayEntry &entry) { return entry.date == QDate(2026, 4, 5); });
    QVERIFY(qingming != entries2026.cend());
    QCOMPARE(*qingming, (HolidayEntry {QDate(2026, 4, 5), QStringLiteral("清明节"), kHoliday}));
    QCOMPARE(*(qingming + 1), (HolidayEntry {QDate(2026, 4, 5), QStringLiteral("清明"), kTerm}));

    const QList<HolidayEntry> entries2020 = holidayCalendar(2020);
    QList<QString> onFirstOctober;
    for (const HolidayEntry &entry : entries2020) {
        if (entry.date == QDate(2020, 10, 1))
            onFirstOctober.append(entry.name);
    }
    QCOMPARE(onFirstOctober, (QList<QString> {QStringLiteral("中秋节"), QStringLiteral("国庆节")}));
}

void TestHolidayCalendar::yearsOutsideTheRangeAreEmpty_data()
{
    QTest::addColumn<int>("year");
    QTest::newRow("before") << kFirstCalendarYear - 1;
    QTest::newRow("after") << kLastCalendarYear + 1;
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -2026;
    // Extreme years must also give empty lists rather than values computed from wrapped or
    // overflowing year numbers.
    QTest::newRow("huge") << std::numeric_limits<int>::max();
}

void TestHolidayCalendar::yearsOutsideTheRangeAreEmpty()
{
    QFETCH(int, year);
    QVERIFY(holidayCalendar(year).isEmpty());
    // solarTerms must reject the same years as holidayCalendar.
    QVERIFY(astronomy::solarTerms(year).isEmpty());
}

void TestHolidayCalendar::apparentLongitudeMatchesTheWorkedExample()
{
    // Meeus, Astronomical Algorithms, example 25.b: 1992 October 13.0 TD, 199°54′21.8″.
    QVERIFY(std::abs(astronomy::apparentSolarLongitude(2448908.5) - 199.906061) < 0.0005);
    // At J2000.0 the Sun stood near 280.37°.
    QVERIFY(std::abs(astronomy::apparentSolarLongitude(2451545.0) - 280.37) < 0.01);
}

void TestHolidayCalendar::seasonInstants_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("instant"); // UTC, to the minute

    const auto add = [](int year, const char *name, QDate date, int hour, int minute) {
        QTest::addRow("%d %s", year, name)
            << year << QString::fromUtf8(name) << QDateTime(date, QTime(hour, minute), Qt::UTC);
    };
    add(2026, "春分", QDate(2026, 3, 20), 14, 46);
    add(2026, "夏至", QDate(2026, 6, 21), 8, 24);
    add(2026, "秋分", QDate(2026, 9, 23), 0, 5);
    add(2026, "冬至", QDate(2026, 12, 21), 20, 50);
    add(2025, "冬至", QDate(2025, 12, 21), 15, 3);
    add(2000, "春分", QDate(2000, 3, 20), 7, 35);
}

void TestHolidayCalendar::seasonInstants()
{
    QFETCH(int, year);
    QFETCH(QString, name);
    QFETCH(QDateTime, instant);

    const QList<astronomy::SolarTerm> terms = astronomy::solarTerms(year);
    const auto term = std::find_if(terms.cbegin(), terms.cend(),
        [&](const astronomy::SolarTerm &candidate) { return candidate.name == name; });
    QVERIFY(term != terms.cend());
    // The table is given to the minute, so up to 120 seconds of difference is allowed.
    const qint64 errorSeconds = std::abs(term->instant.secsTo(instant));
    QVERIFY2(errorSeconds <= 120, qPrintable(term->instant.toString(Qt::ISODate)));
    // beijingDate must be the instant's date in Beijing. Example: 20:50 UTC plus 8 hours is 04:50
    // on the next day, which is why the 2026 冬至 known date is one day after the UTC date here.
    QCOMPARE(term->beijingDate, instant.toTimeZone(QTimeZone("Asia/Shanghai")).date());
}

void TestHolidayCalendar::deltaT_data()
{
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("tolerance");
    // Observed values: 1900 −2.8 s, 1950 29.1 s, 2000 63.8 s, 2020 69.4 s.
    QTest::newRow("1900") << 1900.0 << -2.8 << 1.0;
    QTest::newRow("1950") << 1950.0 << 29.1 << 1.0;
    QTest::newRow("2000") << 2000.0 << 63.8 << 1.0;
    // The 2020 row allows 5 seconds instead of 1.
    QTest::newRow("2020") << 2020.0 << 69.4 << 5.0;
}

void TestHolidayCalendar::deltaT()
{
    QFETCH(double, year);
    QFETCH(double, seconds);
    QFETCH(double, tolerance);
    QVERIFY2(std::abs(astronomy::deltaTSeconds(year) - seconds) <= tolerance,
        qPrintable(QString::number(astronomy::deltaTSeconds(year))));
}

void TestHolidayCalendar::newMoonMatchesTheWorkedExample()
{
    // Meeus, Astronomical Algorithms, example 49.a: the new moon of February 1977, k = −283.
    QVERIFY(std::abs(astronomy::newMoonJde(-283) - 2443192.65118) < 0.00002);
    // Lunation 0 is the new moon of 6 January 2000, 18:14 UTC.
    const QDateTime first = astronomy::utcFromJde(astronomy::newMoonJde(0));
    QVERIFY(std::abs(first.secsTo(QDateTime(QDate(2000, 1, 6), QTime(18, 14), Qt::UTC))) <= 60);
}

void TestHolidayCalendar::newMoons_data()
{
    QTest::addColumn<QDateTime>("instant"); // UTC, to the minute

    const auto add = [](const char *name, QDate date, int hour, int minute) {
        QTest::newRow(name) << QDateTime(date, QTime(hour, minute), Qt::UTC);
    };
    // 15:56 UTC plus 8 hours is 23:56 on the same Beijing day; in the next row, 16:07 UTC is
    // already 00:07 on the following Beijing day.
    add("2027-02-06 23:56 in Beijing", QDate(2027, 2, 6), 15, 56);
    add("2030-02-03 00:07 in Beijing", QDate(2030, 2, 2), 16, 7);
    add("2026-02-17", QDate(2026, 2, 17), 12, 1);
    add("2025-07-24", QDate(2025, 7, 24), 19, 11);
    add("2030-01-04", QDate(2030, 1, 4), 2, 49);
}

void TestHolidayCalendar::newMoons()
{
    QFETCH(QDateTime, instant);
    const QDate beijingDay = instant.toTimeZone(QTimeZone("Asia/Shanghai")).date();

    // lunationOnOrBefore gives the latest lunation whose new moon falls on or before this Beijing
    // day.
    const int lunation = astronomy::lunationOnOrBefore(beijingDay);
    QCOMPARE(astronomy::newMoonBeijingDate(lunation), beijingDay);
    // The day before the new moon must still belong to the previous lunation, so the boundary
    // falls exactly on the new moon's Beijing day.
    QCOMPARE(astronomy::lunationOnOrBefore(beijingDay.addDays(-1)), lunation - 1);
    // A lunation lasts more than 29 days, so 28 days after its new moon is still inside it.
    QCOMPARE(astronomy::lunationOnOrBefore(beijingDay.addDays(28)), lunation);
    const QDateTime computed = astronomy::utcFromJde(astronomy::newMoonJde(lunation));
    QVERIFY2(std::abs(computed.secsTo(instant)) <= 120, qPrintable(computed.toString(Qt::ISODate)));
}

void TestHolidayCalendar::lunarFromGregorian_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("lunarYear");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");

    // The lunar year is named by the Gregorian year in which its new year falls: 1 January 2026
    // still belongs to the lunar year that began in 2025, month 11, day 13.
    QTest::newRow("spring festival 2026") << QDate(2026, 2, 17) << 2026 << 1 << 1 << false;
    QTest::newRow("eve of spring festival 2026") << QDate(2026, 2, 16) << 2025 << 12 << 29 << false;
    // A leap month repeats the number of the month before it, here 6, and is marked only by
    // isLeapMonth.
    QTest::newRow("first day of a leap month") << QDate(2025, 7, 25) << 2025 << 6 << 1 << true;
    QTest::newRow("regular month before it") << QDate(2025, 7, 24) << 2025 << 6 << 30 << false;
    QTest::newRow("mid-autumn 2026") << QDate(2026, 9, 25) << 2026 << 8 << 15 << false;
    QTest::newRow("new year's day 2026") << QDate(2026, 1, 1) << 2025 << 11 << 13 << false;
    QTest::newRow("spring festival 2027") << QDate(2027, 2, 6) << 2027 << 1 << 1 << false;
    QTest::newRow("spring festival 2030") << QDate(2030, 2, 3) << 2030 << 1 << 1 << false;
    QTest::newRow("eve of spring festival 2030") << QDate(2030, 2, 2) << 2029 << 12 << 30 << false;
}

void TestHolidayCalendar::lunarFromGregorian()
{
    QFETCH(QDate, date);
    QFETCH(int, lunarYear);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    const std::optional<lunar::LunarDate> result = lunar::fromGregorian(date);
    QVERIFY(result);
    QCOMPARE(result->newYearGregorianYear, lunarYear);
    QCOMPARE(result->month, month);
    QCOMPARE(result->day, day);
    QCOMPARE(result->isLeapMonth, leap);
}

void TestHolidayCalendar::lunarToGregorian_data()
{
    QTest::addColumn<int>("lunarYear");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected"); // invalid: none

    QTest::newRow("spring festival 2027") << 2027 << 1 << 1 << QDate(2027, 2, 6);
    QTest::newRow("dragon boat 2026") << 2026 << 5 << 5 << QDate(2026, 6, 19);
    QTest::newRow("day 30 of a 30-day month") << 2025 << 6 << 30 << QDate(2025, 7, 24);
    // Lunar 2025-12 has 29 days, so day 30 gives that month's last day, the same date as day 29,
    // rather than no date or the next month's first day.
    QTest::newRow("day 30 of a 29-day month") << 2025 << 12 << 30 << QDate(2026, 2, 16);
    // Without a leap flag, month 6 resolves to the regular month, not the leap month that follows
    // it.
    QTest::newRow("regular month, not the leap one") << 2025 << 6 << 1 << QDate(2025, 6, 25);
    QTest::newRow("month 0") << 2026 << 0 << 1 << QDate();
    QTest::newRow("month 13") << 2026 << 13 << 1 << QDate();
    QTest::newRow("day 0") << 2026 << 1 << 0 << QDate();
    QTest::newRow("day 31") << 2026 << 1 << 31 << QDate();
    QTest::newRow("year far out") << 100000 << 1 << 1 << QDate();
}

void TestHolidayCalendar::lunarToGregorian()
{
    QFETCH(int, lunarYear);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    const std::optional<QDate> result = lunar::toGregorian(lunarYear, month, day);
    // An invalid expected date stands for nullopt, so rejected input must return no value at all.
    QCOMPARE(result, expected.isValid() ? std::optional<QDate>(expected) : std::nullopt);
}

void TestHolidayCalendar::lunarRoundTrip()
{
    // Every day maps to a lunar date and back, leap months aside; these years hold month starts on
    // which ICU alone is a day off (2027, 2030).
    int monthStarts = 0;
    // This walks 2922 days, every day of eight years.
    for (QDate date(2024, 1, 1); date <= QDate(2031, 12, 31); date = date.addDays(1)) {
        const std::optional<lunar::LunarDate> lunarDate = lunar::fromGregorian(date);
        QVERIFY(lunarDate);
        QVERIFY(lunarDate->day >= 1 && lunarDate->day <= 30);
        if (lunarDate->day == 1) {
            ++monthStarts;
            // Every lunar day 1 must be the Beijing date of the new moon that starts its lunation.
            QCOMPARE(astronomy::newMoonBeijingDate(astronomy::lunationOnOrBefore(date)), date);
        }
        // Leap-month days cannot round-trip because toGregorian takes no leap flag and resolves
        // the month number to the regular month.
        if (lunarDate->isLeapMonth)
            continue;
        QCOMPARE(
            lunar::toGregorian(lunarDate->newYearGregorianYear, lunarDate->month, lunarDate->day),
            std::optional<QDate>(date));
    }
    // Eight years of 365.25 days divided by about 29.53 days per lunation gives close to 99 new
    // moons.
    QCOMPARE(monthStarts, 99); // the new moons of these 8 years
}

QTEST_GUILESS_MAIN(TestHolidayCalendar)
#include "tst_holidaycalendar.moc"
