#include "service/BJ.h"

#include "MockClock.h"

#include <QTest>

using namespace tokala;

class TestBJ final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeZoneIsShanghai();
    void moment_data();
    void moment();
    void today_data();
    void today();
};

void TestBJ::timeZoneIsShanghai()
{
    QCOMPARE(BJ::timeZone().id(), QByteArray("Asia/Shanghai"));
    const QDateTime instant(QDate(2026, 1, 15), QTime(0, 0), Qt::UTC);
    QCOMPARE(BJ::timeZone().offsetFromUtc(instant), 8 * 3600);
    QCOMPARE(&BJ::timeZone(), &BJ::timeZone());
}

static QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

void TestBJ::moment_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected"); // invalid: no instant

    const QDateTime none;
    QTest::newRow("unpadded day, empty time is 09:00") << "2026-5-7"
                                                       << "" << utc(2026, 5, 7, 1, 0);
    QTest::newRow("hour only") << "2026-05-07"
                               << "8" << utc(2026, 5, 7, 0, 0);
    QTest::newRow("hour and minute") << "2026-05-07"
                                     << "08:30" << utc(2026, 5, 7, 0, 30);
    QTest::newRow("single-digit minute") << "2026-05-07"
                                         << "8:5" << utc(2026, 5, 7, 0, 5);
    QTest::newRow("midnight is the previous UTC day") << "2026-05-07"
                                                      << "00:00" << utc(2026, 5, 6, 16, 0);
    QTest::newRow("last minute of the day") << "2026-05-07"
                                            << "23:59" << utc(2026, 5, 7, 15, 59);
    QTest::newRow("seconds are ignored") << "2026-05-07"
                                         << "07:15:45" << utc(2026, 5, 6, 23, 15);
    QTest::newRow("empty pieces are dropped") << "2026--05--07"
                                              << "::10::30" << utc(2026, 5, 7, 2, 30);
    QTest::newRow("pieces that are not numbers are dropped") << "2026-x-05-07"
                                                             << "h:10:30" << utc(2026, 5, 7, 2, 30);
    QTest::newRow("time without numbers is 09:00") << "2026-05-07"
                                                   << "ab:cd" << utc(2026, 5, 7, 1, 0);
    QTest::newRow("leading plus") << "+2026-+05-+07"
                                  << "+8:+05" << utc(2026, 5, 7, 0, 5);
    QTest::newRow("space is not a digit") << "2026-05-07"
                                          << " 8" << utc(2026, 5, 7, 1, 0);
    QTest::newRow("piece too big for 64 bits is left out")
        << "2026-05-07"
        << "99999999999999999999:10" << utc(2026, 5, 7, 2, 0);
    QTest::newRow("29 February of a leap year") << "2024-02-29"
                                                << "12:00" << utc(2024, 2, 29, 4, 0);

    QTest::newRow("two-part day") << "2026-05"
                                  << "10:00" << none;
    QTest::newRow("four-part day") << "2026-05-07-01"
                                   << "10:00" << none;
    QTest::newRow("empty day") << ""
                               << "10:00" << none;
    QTest::newRow("full-width digits") << "２０２６-05-07"
                                       << "10:00" << none;
    QTest::newRow("30 February") << "2026-02-30"
                                 << "09:00" << none;
    QTest::newRow("29 February of a common year") << "2026-02-29"
                                                  << "09:00" << none;
    QTest::newRow("month 13") << "2026-13-01"
                              << "09:00" << none;
    QTest::newRow("month 0") << "2026-00-10"
                             << "09:00" << none;
    QTest::newRow("day 0") << "2026-05-00"
                           << "09:00" << none;
    QTest::newRow("day 32") << "2026-01-32"
                            << "09:00" << none;
    QTest::newRow("year 0") << "0-05-07"
                            << "09:00" << none;
    QTest::newRow("year beyond 32 bits") << "99999999999-05-07"
                                         << "09:00" << none;
    QTest::newRow("hour 24") << "2026-05-07"
                             << "24:00" << none;
    QTest::newRow("minute 60") << "2026-05-07"
                               << "23:60" << none;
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
        QCOMPARE(instant->timeZone(), BJ::timeZone());
    }
}

void TestBJ::today_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Beijing midnight") << utc(2026, 5, 6, 16, 0) << 0 << "2026-05-07";
    QTest::newRow("one second before Beijing midnight")
        << utc(2026, 5, 6, 15, 59).addSecs(59) << 0 << "2026-05-06";
    QTest::newRow("Beijing morning, New York's evening before")
        << utc(2026, 5, 7, 2, 0) << 0 << "2026-05-07";
    QTest::newRow("tomorrow") << utc(2026, 5, 7, 2, 0) << 1 << "2026-05-08";
    QTest::newRow("a week ago, across a month") << utc(2026, 5, 7, 2, 0) << -7 << "2026-04-30";
    QTest::newRow("into a leap day") << utc(2024, 2, 28, 2, 0) << 1 << "2024-02-29";
    QTest::newRow("new year in Beijing first") << utc(2026, 12, 31, 16, 0) << 0 << "2027-01-01";
}

void TestBJ::today()
{
    QFETCH(QDateTime, now);
    QFETCH(int, offset);
    QFETCH(QString, expected);

    auto clock = test::MockClock::install(now);
    QCOMPARE(BJ::today(offset), expected);
    if (offset == 0)
        QCOMPARE(BJ::today(), expected);
}

QTEST_GUILESS_MAIN(TestBJ)
#include "tst_bj.moc"
