// The wall-clock timer: fires by the wall clock, however long its own countdown would have been.
#include "MockClock.h"
#include "Settle.h"

#include "alerts/WallClockTimer.h"

#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {
const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);
} // namespace

class TestWallClockTimer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesOnceTheWallClockReachesTheDeadline_data()
    {
        QTest::addColumn<qint64>("deadlineSeconds"); // from the start
        QTest::addColumn<qint64>("advanceSeconds"); // how far the wall clock then moves
        QTest::addColumn<bool>("fires");
        QTest::newRow("a second short") << qint64(60) << qint64(59) << false;
        QTest::newRow("exactly at it") << qint64(60) << qint64(60) << true;
        // A five-hour countdown would still be running after the suspend.
        QTest::newRow("five hours, computer slept")
            << qint64(5 * 3600) << qint64(5 * 3600 + 1) << true;
        QTest::newRow("clock set back") << qint64(60) << qint64(-3600) << false;
    }

    void firesOnceTheWallClockReachesTheDeadline()
    {
        QFETCH(qint64, deadlineSeconds);
        QFETCH(qint64, advanceSeconds);
        QFETCH(bool, fires);
        auto clock = MockClock::install(start);
        WallClockTimer timer(10ms);
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.start(start.addSecs(deadlineSeconds));

        clock->elapse(60ms);
        QCOMPARE(fired.count(), 0);
        clock->advanceSeconds(advanceSeconds);
        clock->elapse(10ms); // the next re-check
        QCOMPARE(fired.count(), fires ? 1 : 0);
        QCOMPARE(timer.isActive(), !fires);
        // A day later it has fired, once.
        clock->advanceSeconds(3600 * 24);
        clock->elapse(100ms);
        QCOMPARE(fired.count(), 1);
        QVERIFY(!timer.isActive());
    }

    void recheckFiresAtOnceAfterAWake()
    {
        auto clock = MockClock::install(start);
        WallClockTimer timer; // re-measures once a minute by itself
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.start(start.addSecs(30 * 60));
        clock->advanceSeconds(31 * 60); // slept through the deadline
        clock->elapse(30s); // the countdown of the re-check has not run out yet
        QCOMPARE(fired.count(), 0);

        timer.recheck();
        QCOMPARE(fired.count(), 0); // never from inside the call
        runPendingEvents();
        QCOMPARE(fired.count(), 1);
        QCOMPARE(timer.lateness(), std::chrono::milliseconds(90'000));
    }

    void theMinutelyRecheckFindsAMissedDeadlineWithoutAWake()
    {
        auto clock = MockClock::install(start);
        WallClockTimer timer;
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.start(start.addSecs(30 * 60));
        clock->advanceSeconds(31 * 60);
        clock->elapse(59s);
        QCOMPARE(fired.count(), 0);
        clock->elapse(1s);
        QCOMPARE(fired.count(), 1);
    }

    void aPassedDeadlineFiresFromTheEventLoop()
    {
        auto clock = MockClock::install(start);
        WallClockTimer timer;
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.start(start.addSecs(-5));
        QCOMPARE(fired.count(), 0);
        QVERIFY(timer.isActive());
        runPendingEvents();
        QCOMPARE(fired.count(), 1);
        QCOMPARE(timer.lateness(), std::chrono::milliseconds(5'000));
    }

    void stopAndRestart()
    {
        auto clock = MockClock::install(start);
        WallClockTimer timer(10ms);
        QSignalSpy fired(&timer, &WallClockTimer::fired);
        timer.start(start.addSecs(10));
        timer.stop();
        clock->advanceSeconds(20);
        timer.recheck(); // a wake does not revive a stopped timer
        clock->elapse(60ms);
        QCOMPARE(fired.count(), 0);

        // A new deadline replaces the old one.
        timer.start(Clock::currentDateTimeUtc().addSecs(100));
        timer.start(Clock::currentDateTimeUtc().addSecs(10));
        QCOMPARE(timer.deadline(), Clock::currentDateTimeUtc().addSecs(10));
        clock->elapse(9s);
        QCOMPARE(fired.count(), 0);
        clock->elapse(1s);
        QCOMPARE(fired.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWallClockTimer)
#include "tst_wallclocktimer.moc"
