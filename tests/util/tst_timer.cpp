// Timers on the program's clock: a test's clock fires them in order as it lets time pass.
#include "MockClock.h"
#include "Settle.h"

#include "util/Stopwatch.h"
#include "util/Timer.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {
// A fixed UTC instant that every MockClock in these tests starts from.
const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);
} // namespace

class TestTimer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesAtEachDeadline_data()
    {
        QTest::addColumn<bool>("singleShot");
        // For example, a repeating 30 ms timer run for 100 ms fires at 30, 60 and 90. The next
        // firing, at 120, falls outside the window.
        QTest::addColumn<QList<qint64>>("firedAt"); // ms after the start, within 100 ms
        QTest::newRow("once") << true << QList<qint64> {30};
        QTest::newRow("repeating") << false << QList<qint64> {30, 60, 90};
    }

    void firesAtEachDeadline()
    {
        QFETCH(bool, singleShot);
        QFETCH(QList<qint64>, firedAt);
        // With the mock clock installed, Timer, Stopwatch and Clock all read the test's time,
        // which moves only through elapse().
        auto clock = MockClock::install(start);
        Stopwatch sinceStart;
        sinceStart.start();
        Timer timer;
        timer.setSingleShot(singleShot);
        QList<qint64> seen;
        QList<QDateTime> wallClock;
        connect(&timer, &Timer::timeout, this, [&] {
            seen.append(sinceStart.elapsed().count());
            wallClock.append(Clock::currentDateTimeUtc());
        });
        timer.start(30ms);
        clock->elapse(29ms);
        QVERIFY(seen.isEmpty());
        // 29 + 71 = 100 ms in all. The single-shot timer fires only at 30, and the repeating one
        // keeps going.
        clock->elapse(71ms);
        QCOMPARE(seen, firedAt);
        // Clock's wall-clock time advances together with the timer time, so the first firing reads
        // start + 30 ms.
        QCOMPARE(wallClock.constFirst(), start.addMSecs(30)); // the wall clock moved with it
        QCOMPARE(timer.isActive(), !singleShot);
    }

    // A restart at 60 ms with no argument reuses the 100 ms interval from that moment, so the
    // timer fires at 160 ms, not 100.
    void restartingCountsFromNow()
    {
        auto clock = MockClock::install(start);
        Timer timer;
        timer.setSingleShot(true);
        QSignalSpy fired(&timer, &Timer::timeout);
        timer.start(100ms);
        clock->elapse(60ms);
        QCOMPARE(timer.remainingTime(), 40ms);
        timer.start();
        clock->elapse(99ms);
        QCOMPARE(fired.count(), 0);
        clock->elapse(1ms);
        QCOMPARE(fired.count(), 1);
        // An inactive timer reports -1 ms remaining.
        QCOMPARE(timer.remainingTime(), -1ms);

        // stop() disarms the timer on the clock: a full second passes without a firing, and no
        // timer stays armed.
        timer.start(10ms);
        timer.stop();
        clock->elapse(1s);
        QCOMPARE(fired.count(), 1);
        QCOMPARE(clock->armedTimerCount(), 0);
    }

    // Timers with the same deadline fire in the order they were started. `chained` is started at
    // 10 ms with 5 ms, so its deadline of 15 ms falls within the same elapse.
    void sameDeadlineFiresInStartOrderAndChainsWithin()
    {
        auto clock = MockClock::install(start);
        QStringList order;
        Timer first;
        Timer second;
        Timer chained;
        for (Timer *timer : {&first, &second, &chained})
            timer->setSingleShot(true);
        connect(&second, &Timer::timeout, this, [&] {
            order << QStringLiteral("second");
            chained.start(5ms);
        });
        connect(&first, &Timer::timeout, this, [&] { order << QStringLiteral("first"); });
        connect(&chained, &Timer::timeout, this, [&] { order << QStringLiteral("chained"); });
        first.start(10ms);
        second.start(10ms);
        clock->elapse(15ms);
        QCOMPARE(order,
            QStringList(
                {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("chained")}));
    }

    // advanceSeconds and set move only the wall clock. The timer counts on elapsed time, so it
    // neither fires nor loses any of its second.
    void wallClockJumpsFireNothing()
    {
        auto clock = MockClock::install(start);
        Timer timer;
        QSignalSpy fired(&timer, &Timer::timeout);
        timer.start(1s);
        clock->advanceSeconds(3600);
        clock->set(start.addDays(-1));
        runPendingEvents();
        QCOMPARE(fired.count(), 0);
        QCOMPARE(timer.remainingTime(), 1s);
    }

    // A zero interval arms nothing on the clock, yet the timer is active and fires on the next
    // event-loop turn.
    void zeroIntervalRunsOnTheNextTurnOfTheEventLoop()
    {
        auto clock = MockClock::install(start);
        Timer timer;
        timer.setSingleShot(true);
        QSignalSpy fired(&timer, &Timer::timeout);
        timer.start(0ms);
        QCOMPARE(clock->armedTimerCount(), 0);
        QVERIFY(timer.isActive());
        runPendingEvents();
        QCOMPARE(fired.count(), 1);
    }

    // Destroying `context` removes its single shot from the clock right away. The other one fires,
    // and its timer object goes once deferred deletes run.
    void singleShotIsDroppedWithItsContext()
    {
        auto clock = MockClock::install(start);
        int calls = 0;
        auto context = std::make_unique<QObject>();
        Timer::singleShot(10ms, context.get(), [&calls] { ++calls; });
        Timer::singleShot(10ms, this, [&calls] { calls += 10; });
        QCOMPARE(clock->armedTimerCount(), 2);
        context.reset();
        QCOMPARE(clock->armedTimerCount(), 1);
        clock->elapse(10ms);
        QCOMPARE(calls, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(clock->armedTimerCount(), 0);
    }

    // The timer is armed on a mock clock that leaves scope.
    void aTimerOutlivesTheTestClock()
    {
        Timer timer;
        {
            auto clock = MockClock::install(start);
            timer.start(1s);
            QVERIFY(timer.isActive());
        }
        // Once that clock is removed, the timer reports itself inactive.
        QVERIFY(!timer.isActive()); // its clock is gone; stopping or destroying it is safe
        timer.stop();
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
