// Cancellation tokens, the cancellable sleep and the cancellable wait every waiting task relies on.
#include "AwaitTask.h"
#include "MockClock.h"
#include "Settle.h"

#include "util/Cancellation.h"

#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {
// A fixed UTC instant that every MockClock in these tests starts from.
const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);

// Runs `task` on its own; `answer` holds its result once it has finished.
template <typename T>
QCoro::Task<> watch(QCoro::Task<T> task, std::optional<T> &answer)
{
    // The result is stored only when the awaited task completes. Until then `answer` stays
    // nullopt, which the tests check between steps.
    answer = co_await std::move(task);
}

// Lets the objects a finished wait left for deferred deletion go, with their timers.
void dropFinishedWaits()
{
    // This deletes the objects queued with deleteLater. Only after that does armedTimerCount drop
    // to 0.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestCancellation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Copies share one cancelled flag: cancelling through `token` is seen through `copy`.
    void copiesShareOneState()
    {
        const CancelToken token;
        const CancelToken copy = token;
        QVERIFY(!copy.isCancelled());
        token.cancel();
        QVERIFY(copy.isCancelled());
        QVERIFY(!CancelToken {}.isCancelled()); // a new token is a new state
    }

    // Cancelling a second time does not rerun the callbacks. A callback registered after
    // cancellation runs immediately, inside onCancel.
    void onCancelRunsOnce()
    {
        const CancelToken token;
        QObject context;
        int runs = 0;
        token.onCancel(&context, [&runs] { ++runs; });
        QCOMPARE(runs, 0);
        token.cancel();
        token.cancel();
        QCOMPARE(runs, 1);
        token.onCancel(&context, [&runs] { runs += 10; }); // already cancelled: at once
        QCOMPARE(runs, 11);
    }

    // A callback whose context object has been destroyed is dropped and never runs.
    void onCancelForgetsDestroyedContext()
    {
        const CancelToken token;
        int runs = 0;
        {
            QObject context;
            token.onCancel(&context, [&runs] { ++runs; });
        }
        token.cancel();
        QCOMPARE(runs, 0);
    }

    // sleepFor yields true only when the full time has passed: nothing happens at 119 ms, and the
    // sleep ends at 120 ms.
    void sleepWaitsTheWholeDuration()
    {
        auto clock = MockClock::install(start);
        std::optional<bool> slept;
        const QCoro::Task<> sleeping = watch(sleepFor(120ms, CancelToken {}), slept);
        clock->elapse(119ms);
        QCOMPARE(slept, std::nullopt);
        clock->elapse(1ms);
        QCOMPARE(slept, std::optional(true));
        dropFinishedWaits();
        QCOMPARE(clock->armedTimerCount(), 0);
    }

    // Cancelling at 50 ms ends the 10 s sleep with false once pending events run. No clock time
    // has to pass.
    void cancellingEndsTheSleepAtOnce()
    {
        auto clock = MockClock::install(start);
        const CancelToken token;
        std::optional<bool> slept;
        const QCoro::Task<> sleeping = watch(sleepFor(10s, token), slept);
        clock->elapse(50ms);
        token.cancel();
        runPendingEvents();
        QCOMPARE(slept, std::optional(false));
        dropFinishedWaits();
        QCOMPARE(clock->armedTimerCount(), 0); // its timer went with it
    }

    // A token that is already cancelled ends the sleep with false immediately, without arming any
    // timer.
    void cancelledTokenDoesNotSleep()
    {
        auto clock = MockClock::install(start);
        const CancelToken token;
        token.cancel();
        std::optional<bool> slept;
        const QCoro::Task<> sleeping = watch(sleepFor(10s, token), slept);
        QCOMPARE(slept, std::optional(false));
        QCOMPARE(clock->armedTimerCount(), 0);
    }

    // A negative duration arms no timer but still completes with true only after an event-loop
    // turn.
    void aNegativeDurationDoesNotSleep()
    {
        auto clock = MockClock::install(start);
        std::optional<bool> slept;
        const QCoro::Task<> sleeping = watch(sleepFor(-5s, CancelToken {}), slept);
        QCOMPARE(clock->armedTimerCount(), 0); // the next turn of the event loop, not the clock
        runPendingEvents();
        QCOMPARE(slept, std::optional(true));
    }

    // open() returns true only the first time. The opened signal fires once.
    void latchOpensOnce()
    {
        Latch latch;
        int opened = 0;
        connect(&latch, &Latch::opened, this, [&opened] { ++opened; });
        QVERIFY(latch.open());
        QVERIFY(!latch.open());
        QVERIFY(latch.isOpen());
        QCOMPARE(opened, 1);
    }

    // The inner task's answer arrives before any cancellation, so the wait yields it, wrapped:
    // optional(7).
    void waitGivesTheAnswerThatComesFirst()
    {
        auto clock = MockClock::install(start);
        const CancelToken token;
        std::optional<std::optional<int>> answer;
        const QCoro::Task<> waiting
            = watch(unlessCancelled(answerAfter(20ms, 7, CancelToken {}), token), answer);
        clock->elapse(20ms);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional(7));
    }

    // Cancelling the outer token ends the wait with nullopt right away, while the inner 10 s task
    // keeps sleeping on its own token.
    void cancellingEndsTheWaitAtOnce()
    {
        auto clock = MockClock::install(start);
        const CancelToken token;
        const CancelToken slowRequest;
        std::optional<std::optional<int>> answer;
        const QCoro::Task<> waiting
            = watch(unlessCancelled(answerAfter(10s, 7, slowRequest), token), answer);
        clock->elapse(50ms);
        token.cancel();
        runPendingEvents();
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);
        // The abandoned request runs on unobserved; end it so that nothing outlives the test.
        slowRequest.cancel();
        runPendingEvents();
        dropFinishedWaits();
        QCOMPARE(clock->armedTimerCount(), 0);
    }

private:
    // A task that answers `value` after `delay`, like a slow request.
    static QCoro::Task<int> answerAfter(
        std::chrono::milliseconds delay, int value, CancelToken cancel)
    {
        // A cancelled sleep makes the task answer -1 instead of `value`.
        const bool slept = co_await sleepFor(delay, cancel);
        co_return slept ? value : -1;
    }
};

QTEST_GUILESS_MAIN(TestCancellation)
#include "tst_cancellation.moc"
