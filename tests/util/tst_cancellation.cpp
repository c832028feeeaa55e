// Cancellation tokens, the cancellable sleep and the cancellable wait every waiting task relies on.
#include "AwaitTask.h"

#include "util/Cancellation.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

class TestCancellation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesShareOneState()
    {
        const CancelToken token;
        const CancelToken copy = token;
        QVERIFY(!copy.isCancelled());
        token.cancel();
        QVERIFY(copy.isCancelled());
        QVERIFY(!CancelToken {}.isCancelled()); // a new token is a new state
    }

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

    void sleepWaitsTheWholeDuration()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(awaitTask(sleepFor(120ms, CancelToken {})));
        QVERIFY2(elapsed.elapsed() >= 120, qPrintable(QString::number(elapsed.elapsed())));
    }

    void cancellingEndsTheSleepAtOnce()
    {
        const CancelToken token;
        QTimer::singleShot(50, [token] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!awaitTask(sleepFor(10s, token)));
        QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void cancelledTokenDoesNotSleep()
    {
        const CancelToken token;
        token.cancel();
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!awaitTask(sleepFor(10s, token)));
        QVERIFY(elapsed.elapsed() < 100);
    }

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

    void waitGivesTheAnswerThatComesFirst()
    {
        const CancelToken token;
        const std::optional<int> answer
            = awaitTask(unlessCancelled(answerAfter(20ms, 7, CancelToken {}), token));
        QCOMPARE(answer, std::optional<int>(7));
    }

    void cancellingEndsTheWaitAtOnce()
    {
        const CancelToken token;
        QTimer::singleShot(50, [token] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        const CancelToken slowRequest;
        const std::optional<int> answer
            = awaitTask(unlessCancelled(answerAfter(10s, 7, slowRequest), token));
        QCOMPARE(answer, std::nullopt);
        QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
        // The abandoned request runs on unobserved; end it so that nothing outlives the test.
        slowRequest.cancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    // A task that answers `value` after `delay`, like a slow request.
    static QCoro::Task<int> answerAfter(
        std::chrono::milliseconds delay, int value, CancelToken cancel)
    {
        const bool slept = co_await sleepFor(delay, cancel);
        co_return slept ? value : -1;
    }
};

QTEST_GUILESS_MAIN(TestCancellation)
#include "tst_cancellation.moc"
