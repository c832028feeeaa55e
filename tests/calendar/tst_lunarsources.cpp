// The compiled-in lunar table against two independent sources, every month start of the lunar
// years 1949 … 2100, and against published dates of Chinese New Year.
#include "calendar/LunarCalendar.h"
#include "calendar/LunarYears.h"

#include "LunarSources.h"

#include <QHash>
#include <QTest>

using namespace tokala;
using namespace tokala::test;

namespace {

// The month starts the client reads from its table, day by day through its public lookup.
QList<MonthStart> tableMonthStarts()
{
    QList<MonthStart> starts;
    int year = 0;
    for (QDate date = tableStart(); date <= tableEnd(); date = date.addDays(1)) {
        const auto lunar = LunarCalendar::lunarDay(date);
        if (!lunar)
            qFatal("no lunar date for %s inside the table", qPrintable(date.toString(Qt::ISODate)));
        if (lunar->day != 1)
            continue;
        if (lunar->month == 1 && !lunar->isLeapMonth)
            year = date.year();
        starts.append({date, year, lunar->month, lunar->isLeapMonth});
    }
    return starts;
}

QString differences(const QList<MonthStart> &left, const QList<MonthStart> &right)
{
    QHash<QDate, MonthStart> byDate;
    for (const MonthStart &start : right)
        byDate.insert(start.date, start);
    QStringList lines;
    for (const MonthStart &start : left) {
        const auto other = byDate.constFind(start.date);
        if (other == byDate.cend())
            lines.append(describe(start) + QStringLiteral(" | none"));
        else if (!(*other == start))
            lines.append(describe(start) + QStringLiteral(" | ") + describe(*other));
    }
    return lines.join(u'\n');
}

} // namespace

class TestLunarSources final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableCoversTheRange();
    void tableIsTheAgreedCalendar();
    void liblunarDateDisagreesOnlyWhereExplained();
    void publishedNewYears_data();
    void publishedNewYears();
};

void TestLunarSources::tableCoversTheRange()
{
    QVERIFY(!LunarCalendar::lunarDay(tableStart().addDays(-1)));
    QVERIFY(LunarCalendar::lunarDay(tableStart()));
    QVERIFY(LunarCalendar::lunarDay(tableEnd()));
    QVERIFY(!LunarCalendar::lunarDay(tableEnd().addDays(1)));
    QCOMPARE(LunarYears::all().size(), std::size_t(2100 - 1949 + 1));
}

// The astronomy: precise new moons (Meeus), ICU's month naming, with the one naming correction
// of LunarSources.h (1987's leap month follows the sixth month, as the official calendar has it).
void TestLunarSources::tableIsTheAgreedCalendar()
{
    const QList<MonthStart> table = tableMonthStarts();
    const QList<MonthStart> agreed = agreedMonthStarts(tableStart(), tableEnd());
    QCOMPARE(table.size(), agreed.size());
    QCOMPARE(differences(table, agreed), QString());
    // Without the correction, 1987 alone differs.
    QCOMPARE(differences(table, astronomyMonthStarts(tableStart(), tableEnd())),
        QStringLiteral("1987-07-26 1987 闰6 | 1987-07-26 1987 7\n"
                       "1987-08-24 1987 7 | 1987-08-24 1987 闰7"));
}

// liblunar-date (Debian's liblunar-date-dev) keeps its own table of month lengths. Where it and
// the table part, the reason:
//
// | table      | liblunar-date | new moon (Beijing)  | why the table is right                   |
// |------------|---------------|---------------------|------------------------------------------|
// | 1954-11-25 | 1954-11-26    | 11-25 20:30         | hours before midnight: liblunar-date's   |
// |            |               |                     | 十月 has 30 days for 29, a table error   |
// | 1956-12-02 | 1956-12-03    | 12-02 16:12         | the same kind of error                   |
// | 1978-09-03 | 1978-09-02    | 09-03 00:08:54      | nine minutes after midnight; tables made |
// |            |               |                     | with older ephemerides put it a day      |
// |            |               |                     | early, the recomputed calendar does not  |
// | 2057-09-28 | 2057-09-29    | 09-28 23:59:57      | seconds before midnight; the Hong Kong   |
// |            |               |                     | Observatory's precise tables agree       |
// | 2060-04-30 | 2060-05-01    | 04-30 18:10         | hours before midnight: a table error     |
//
// Naming: in 1987 the leap month follows the sixth month in both (ICU alone disagrees, above).
void TestLunarSources::liblunarDateDisagreesOnlyWhereExplained()
{
    const QList<MonthStart> table = tableMonthStarts();
    const QList<MonthStart> lunarDate = lunarDateMonthStarts(tableStart(), tableEnd());
    QCOMPARE(table.size(), lunarDate.size());
    QCOMPARE(differences(table, lunarDate),
        QStringLiteral("1954-11-25 1954 11 | none\n"
                       "1956-12-02 1956 11 | none\n"
                       "1978-09-03 1978 8 | none\n"
                       "2057-09-28 2057 9 | none\n"
                       "2060-04-30 2060 4 | none"));
    QCOMPARE(differences(lunarDate, table),
        QStringLiteral("1954-11-26 1954 11 | none\n"
                       "1956-12-03 1956 11 | none\n"
                       "1978-09-02 1978 8 | none\n"
                       "2057-09-29 2057 9 | none\n"
                       "2060-05-01 2060 4 | none"));
}

void TestLunarSources::publishedNewYears_data()
{
    QTest::addColumn<QDate>("newYear");
    // Including the two where ICU 72 is a day off (2027, 2030).
    const QList<QDate> published {QDate(1950, 2, 17), QDate(1985, 2, 20), QDate(2000, 2, 5),
        QDate(2024, 2, 10), QDate(2025, 1, 29), QDate(2026, 2, 17), QDate(2027, 2, 6),
        QDate(2030, 2, 3), QDate(2033, 1, 31), QDate(2050, 1, 23), QDate(2100, 2, 9)};
    for (const QDate &date : published)
        QTest::addRow("%d", date.year()) << date;
}

void TestLunarSources::publishedNewYears()
{
    QFETCH(QDate, newYear);
    const auto lunar = LunarCalendar::lunarDay(newYear);
    QVERIFY(lunar);
    QCOMPARE(lunar->month, 1);
    QCOMPARE(lunar->day, 1);
    QVERIFY(!lunar->isLeapMonth);
    QCOMPARE(LunarCalendar::lunarDay(newYear.addDays(-1))->month, 12);
}

QTEST_GUILESS_MAIN(TestLunarSources)
#include "tst_lunarsources.moc"
