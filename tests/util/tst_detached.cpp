// Tasks nobody awaits: they run to their end, and what follows them only touches a live owner.
#include "util/Cancellation.h"
#include "util/Detached.h"

#include <QCoroSignal>
#include <QTest>

#include <memory>

using tokala::Latch;
using tokala::startDetached;

namespace {
// Waits until `gate` opens, then counts itself finished.
QCoro::Task<> waitFor(Latch *gate, int *finished)
{
    if (!gate->isOpen())
        co_await qCoro(gate, &Latch::opened);
    ++*finished;
}
} // namespace

class TestDetached final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsToItsEnd()
    {
        Latch gate;
        int finished = 0;
        startDetached(waitFor(&gate, &finished));
        QCOMPARE(finished, 0);
        gate.open();
        QTRY_COMPARE(finished, 1);
    }

    void thenFollowsOnlyALiveOwner_data()
    {
        QTest::addColumn<bool>("ownerLives");
        QTest::newRow("owner still there") << true;
        QTest::newRow("owner gone meanwhile") << false;
    }

    void thenFollowsOnlyALiveOwner()
    {
        QFETCH(bool, ownerLives);
        Latch gate;
        int finished = 0;
        int followed = 0;
        auto owner = std::make_unique<QObject>();
        startDetached(waitFor(&gate, &finished), owner.get(), [&followed] { ++followed; });
        if (!ownerLives)
            owner.reset();
        gate.open();
        QTRY_COMPARE(finished, 1); // the task itself always ends
        QCOMPARE(followed, ownerLives ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestDetached)
#include "tst_detached.moc"
