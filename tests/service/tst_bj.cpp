/*
 * Tests the BJ helpers, which tie days and times to the Asia/Shanghai zone. They cover building an
 * instant from loose day and time text, today's day key under a mock clock, reading the service's
 * timestamp forms, and the DayKey round trip between yyyy-MM-dd text and QDate. Each test is
 * data-driven. A _data slot fills rows in which an invalid QDateTime or QDate stands for "no
 * result", and the matching slot checks that the optional result is present exactly when the
 * expected value is valid. Expected instants are written in UTC, so each Beijing wall time appears
 * eight hours earlier.
 */
#include "service/BJ.h"

#include "MockClock.h"

#include <QTest>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

class TestBJ final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeZoneIsShanghai();
    void moment_data();
    void moment();
    void today_data();
    void today();
    void serviceInstant_data();
    void serviceInstant();
    void dayKeyDate_data();
    void dayKeyDate();
    void dayKeyOf_data();
    void dayKeyOf();
};

// The zone is checked three ways: its id, a +8 hour offset on a January instant, and address
// equality, so timeZone() must hand back the same object on every call.
void TestBJ::timeZoneIsShanghai()
{
    QCOMPARE(BJ::timeZone().id(), QByteArray("Asia/Shanghai"));
    const QDateTime instant(QDate(2026, 1, 15), QTime(0, 0), Qt::UTC);
    QCOMPARE(BJ::timeZone().offsetFromUtc(instant), 8 * 3600);
    QCOMPARE(&BJ::timeZone(), &BJ::timeZone());
}

// Builds an expected instant directly in UTC.
static QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// The rows show the rules. The day needs exactly three numeric pieces once empty and non-numeric
// pieces are dropped. The time takes an hour and an optional minute, ignores seconds, and becomes
// 09:00 when no number remains. For example, "2026-05-07" with "8:5" is 08:05 Beijing, which is
// 00:05 UTC.
void TestBJ::moment_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected"); // invalid: no instant

    const QDateTime none;
    // An empty time is 09:00 Beijing, which is 01:00 UTC on the same day.
    QTest::newRow("unpadded day, empty time is 09:00")
        << u"2026-5-7"_s << u""_s << utc(2026, 5, 7, 1, 0);
    QTest::newRow("hour only") << u"2026-05-07"_s << u"8"_s << utc(2026, 5, 7, 0, 0);
    QTest::newRow("hour and minute") << u"2026-05-07"_s << u"08:30"_s << utc(2026, 5, 7, 0, 30);
    QTest::newRow("single-digit minute") << u"2026-05-07"_s << u"8:5"_s << utc(2026, 5, 7, 0, 5);
    // 00:00 Beijing minus eight hours lands at 16:00 UTC on 6 May.
    QTest::newRow("midnight is the previous UTC day")
        << u"2026-05-07"_s << u"00:00"_s << utc(2026, 5, 6, 16, 0);
    QTest::newRow("last minute of the day")
        << u"2026-05-07"_s << u"23:59"_s << utc(2026, 5, 7, 15, 59);
    QTest::newRow("seconds are ignored")
        << u"2026-05-07"_s << u"07:15:45"_s << utc(2026, 5, 6, 23, 15);
    // "2026--05--07" splits into 2026, empty, 05, empty, 07, and dropping the empties leaves three
    // pieces. "::10::30" leaves 10 and 30, so 10:30 Beijing is 02:30 UTC.
    QTest::newRow("empty pieces are dropped")
        << u"2026--05--07"_s << u"::10::30"_s << utc(2026, 5, 7, 2, 30);
    QTest::newRow("pieces that are not numbers are dropped")
        << u"2026-x-05-07"_s << u"h:10:30"_s << utc(2026, 5, 7, 2, 30);
    QTest::newRow("time without numbers is 09:00")
        << u"2026-05-07"_s << u"ab:cd"_s << utc(2026, 5, 7, 1, 0);
    QTest::newRow("leading plus") << u"+2026-+05-+07"_s << u"+8:+05"_s << utc(2026, 5, 7, 0, 5);
    // The leading space makes " 8" a non-number, so the time falls back to 09:00, which is 01:00
    // UTC.
    QTest::newRow("space is not a digit") << u"2026-05-07"_s << u" 8"_s << utc(2026, 5, 7, 1, 0);
    // The oversized piece is dropped, so "10" becomes the hour: 10:00 Beijing is 02:00 UTC.
    QTest::newRow("piece too big for 64 bits is left out")
        << u"2026-05-07"_s << u"99999999999999999999:10"_s << utc(2026, 5, 7, 2, 0);
    QTest::newRow("29 February of a leap year")
        << u"2024-02-29"_s << u"12:00"_s << utc(2024, 2, 29, 4, 0);

    // From here on every row must give no instant: a wrong piece count, non-ASCII digits, an
    // impossible date, year 0, a year past 32 bits, hour 24 or minute 60.
    QTest::newRow("two-part day") << u"2026-05"_s << u"10:00"_s << none;
    QTest::newRow("four-part day") << u"2026-05-07-01"_s << u"10:00"_s << none;
    QTest::newRow("empty day") << u""_s << u"10:00"_s << none;
    QTest::newRow("full-width digits") << u"２０２６-05-07"_s << u"10:00"_s << none;
    QTest::newRow("30 February") << u"2026-02-30"_s << u"09:00"_s << none;
    QTest::newRow("29 February of a common year") << u"2026-02-29"_s << u"09:00"_s << none;
    QTest::newRow("month 13") << u"2026-13-01"_s << u"09:00"_s << none;
    QTest::newRow("month 0") << u"2026-00-10"_s << u"09:00"_s << none;
    QTest::newRow("day 0") << u"2026-05-00"_s << u"09:00"_s << none;
    QTest::newRow("day 32") << u"2026-01-32"_s << u"09:00"_s << none;
    QTest::newRow("year 0") << u"0-05-07"_s << u"09:00"_s << none;
    QTest::newRow("year beyond 32 bits") << u"99999999999-05-07"_s << u"09:00"_s << none;
    QTest::newRow("hour 24") << u"2026-05-07"_s << u"24:00"_s << none;
    QTest::newRow("minute 60") << u"2026-05-07"_s << u"23:60"_s << none;
}

void TestBJ::moment()
{
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);

    const std::optional<QDateTime> instant = BJ::moment(day, time);
    QCOMPARE(instant.has_value(), expected.isValid());
    if (instant) {
        QCOMPARE(instant->toUTC(), expected);
        // Besides naming the right instant, the result must carry the Beijing zone.
        QCOMPARE(instant->timeZone(), BJ::timeZone());
    }
}

// The offset is added in days to the Beijing date before it is formatted as yyyy-MM-dd.
void TestBJ::today_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");

    // 16:00 UTC is exactly midnight of the next day in Beijing.
    QTest::newRow("Beijing midnight") << utc(2026, 5, 6, 16, 0) << 0 << u"2026-05-07"_s;
    QTest::newRow("one second before Beijing midnight")
        << utc(2026, 5, 6, 15, 59).addSecs(59) << 0 << u"2026-05-06"_s;
    QTest::newRow("Beijing morning, New York's evening before")
        << utc(2026, 5, 7, 2, 0) << 0 << u"2026-05-07"_s;
    QTest::newRow("tomorrow") << utc(2026, 5, 7, 2, 0) << 1 << u"2026-05-08"_s;
    QTest::newRow("a week ago, across a month") << utc(2026, 5, 7, 2, 0) << -7 << u"2026-04-30"_s;
    QTest::newRow("into a leap day") << utc(2024, 2, 28, 2, 0) << 1 << u"2024-02-29"_s;
    // 16:00 UTC on 31 December is already 1 January 2027 in Beijing.
    QTest::newRow("new year in Beijing first") << utc(2026, 12, 31, 16, 0) << 0 << u"2027-01-01"_s;
}

void TestBJ::today()
{
    QFETCH(QDateTime, now);
    QFETCH(int, offset);
    QFETCH(QString, expected);

    // The clock handle is held until the end of the row, so both today() calls see the row's
    // instant.
    auto clock = test::MockClock::install(now);
    QCOMPARE(BJ::today(offset).text(), expected);
    // The call without an argument must match offset 0, so it is checked only on those rows.
    if (offset == 0)
        QCOMPARE(BJ::today().text(), expected);
}

// The accepted forms are ISO 8601 with Z or a ±hh:mm offset, with T and Z in either case, and a
// space-separated form that has no zone and is read as UTC.
void TestBJ::serviceInstant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: not an instant

    const auto at = [](int hour, int minute, int second, int ms = 0) {
        return QDateTime(QDate(2026, 5, 7), QTime(hour, minute, second, ms), Qt::UTC);
    };
    QTest::newRow("UTC") << u"2026-05-07T06:30:00Z"_s << at(6, 30, 0);
    QTest::newRow("lower-case t and z") << u"2026-05-07t06:30:00z"_s << at(6, 30, 0);
    QTest::newRow("milliseconds") << u"2026-05-07T06:30:00.123Z"_s << at(6, 30, 0, 123);
    QTest::newRow("one fraction digit") << u"2026-05-07T06:30:00.5Z"_s << at(6, 30, 0, 500);
    // Fraction digits past the third are cut, not rounded: .123456789 gives 123 ms.
    QTest::newRow("fraction beyond milliseconds")
        << u"2026-05-07T06:30:00.123456789Z"_s << at(6, 30, 0, 123);
    QTest::newRow("China's offset") << u"2026-05-07T14:30:00+08:00"_s << at(6, 30, 0);
    // 01:00 at −05:30 is 01:00 plus 5 h 30 min, which is 06:30 UTC.
    QTest::newRow("negative offset") << u"2026-05-07T01:00:00-05:30"_s << at(6, 30, 0);
    QTest::newRow("server's UTC form") << u"2026-05-07 06:30:00"_s << at(6, 30, 0);

    const QDateTime none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("no zone") << u"2026-05-07T06:30:00"_s << none;
    QTest::newRow("empty fraction") << u"2026-05-07T06:30:00.Z"_s << none;
    // The offset needs its colon; "+0800" is refused.
    QTest::newRow("offset without colon") << u"2026-05-07T14:30:00+0800"_s << none;
    QTest::newRow("offset hour 24") << u"2026-05-07T14:30:00+24:00"_s << none;
    QTest::newRow("offset minute 60") << u"2026-05-07T14:30:00+08:60"_s << none;
    QTest::newRow("text after the zone") << u"2026-05-07T06:30:00Zx"_s << none;
    QTest::newRow("hour 24") << u"2026-05-07T24:00:00Z"_s << none;
    QTest::newRow("30 February") << u"2026-02-30T06:30:00Z"_s << none;
    QTest::newRow("short year") << u"226-05-07T06:30:00Z"_s << none;
    QTest::newRow("full-width digit") << u"2026-05-07T0６:30:00Z"_s << none;
    QTest::newRow("wrong separator") << u"2026/05/07T06:30:00Z"_s << none;
    QTest::newRow("UTC form with text after") << u"2026-05-07 06:30:00x"_s << none;
    // The space-separated form must have no zone at all; adding Z makes it invalid.
    QTest::newRow("UTC form with a zone") << u"2026-05-07 06:30:00Z"_s << none;
    QTest::newRow("cut short") << u"2026-05-07T06:3"_s << none;
}

void TestBJ::serviceInstant()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> instant = BJ::serviceInstant(text);
    QCOMPARE(instant.has_value(), expected.isValid());
    if (instant)
        QCOMPARE(instant->toUTC(), expected);
}

// The rows show strict yyyy-MM-dd: four-digit year, real calendar dates only, hyphens, ASCII
// digits and nothing after.
void TestBJ::dayKeyDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: not a day

    QTest::newRow("plain") << u"2026-05-07"_s << QDate(2026, 5, 7);
    QTest::newRow("leap day") << u"2028-02-29"_s << QDate(2028, 2, 29);
    QTest::newRow("last day of the year") << u"2026-12-31"_s << QDate(2026, 12, 31);
    QTest::newRow("29 February of a common year") << u"2026-02-29"_s << QDate();
    QTest::newRow("month 13") << u"2026-13-01"_s << QDate();
    QTest::newRow("day 00") << u"2026-05-00"_s << QDate();
    QTest::newRow("year 0000") << u"0000-01-01"_s << QDate();
    QTest::newRow("slashes") << u"2026/05/07"_s << QDate();
    QTest::newRow("full-width digit") << u"2026-0５-07"_s << QDate();
    QTest::newRow("text after") << u"2026-05-07x"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestBJ::dayKeyDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const QDate date = DayKey(text).date();
    QCOMPARE(date, expected);
    // Whatever path reads it, the answer is Qt's own for the service's format.
    QCOMPARE(date, QDate::fromString(text, u"yyyy-MM-dd"));
}

void TestBJ::dayKeyOf_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QDate(2026, 5, 7) << u"2026-05-07"_s;
    QTest::newRow("two-digit month and day") << QDate(2026, 12, 31) << u"2026-12-31"_s;
    QTest::newRow("first day of a millennium") << QDate(2000, 1, 1) << u"2000-01-01"_s;
    QTest::newRow("year 1000") << QDate(1000, 1, 9) << u"1000-01-09"_s;
    QTest::newRow("year 9999") << QDate(9999, 12, 31) << u"9999-12-31"_s;
    // Below year 1000 the expected text is taken from Qt's own formatting, so the key simply
    // follows whatever yyyy gives there.
    QTest::newRow("year below 1000")
        << QDate(999, 3, 4) << QDate(999, 3, 4).toString(u"yyyy-MM-dd");
    // An invalid date gives a null key text, the same as QDate().toString.
    QTest::newRow("invalid") << QDate() << QString();
}

void TestBJ::dayKeyOf()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    const DayKey key = DayKey::of(date);
    QCOMPARE(key.text(), expected);
    QCOMPARE(key.text(), date.toString(u"yyyy-MM-dd"));
    // The round trip back to a date is only checked for valid dates, because an invalid one has no
    // text to read.
    if (date.isValid())
        QCOMPARE(key.date(), date);
}

QTEST_GUILESS_MAIN(TestBJ)
#include "tst_bj.moc"
