// The badge: what the tray icon shows for a count, and the loop that keeps it current without
// polling: on start, when told the count changed, and at midnight in Beijing.
#include "MockClock.h"

#include "app/BadgeLoop.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tokala::Badge;
using tokala::BadgeLoop;
using tokala::test::MockClock;

namespace {
// 23:59 in Beijing on Thursday 2026-05-07.
const QDateTime beforeMidnight(QDate(2026, 5, 7), QTime(15, 59), Qt::UTC);

// A loop over a count the test sets, recording every read and every badge it hands on.
struct Recorder final {
    qsizetype count = 0;
    int reads = 0;
    QList<Badge> shown;
    BadgeLoop loop {[this] {
                        ++reads;
                        return count;
                    },
        [this](const Badge &badge) { shown.append(badge); }};
};
} // namespace

class TestBadgeLoop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void badgeFor_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("nothing left") << qsizetype(0) << u"bell"_s << u"嘟卡提醒"_s;
        QTest::newRow("one") << qsizetype(1) << u"bell.badge.fill"_s << u"今天还有 1 件"_s;
        QTest::newRow("three") << qsizetype(3) << u"bell.badge.fill"_s << u"今天还有 3 件"_s;
        QTest::newRow("many") << qsizetype(120) << u"bell.badge.fill"_s << u"今天还有 120 件"_s;
        QTest::newRow("negative") << qsizetype(-2) << u"bell"_s << u"嘟卡提醒"_s;
    }

    void badgeFor()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, symbol);
        QFETCH(QString, toolTip);
        QCOMPARE(tokala::badgeFor(count), (Badge {symbol, toolTip}));
    }

    // The first badge is handed on at once; later ones only when told, never by polling.
    void followsChangesNotTime()
    {
        auto clock = MockClock::install(beforeMidnight.addSecs(-12 * 3600));
        Recorder recorder;
        recorder.count = 2;
        recorder.loop.start();
        QCOMPARE(recorder.shown, QList<Badge> {tokala::badgeFor(2)});

        recorder.count = 0;
        clock->elapse(6h);
        QCOMPARE(recorder.reads, 1);
        QCOMPARE(recorder.shown.size(), 1);

        recorder.loop.refresh();
        QCOMPARE(recorder.shown.last(), tokala::badgeFor(0));
        QCOMPARE(recorder.reads, 2);
    }

    // "Today" moves on at midnight in Beijing, whatever the device's zone.
    void readsAgainAtMidnight()
    {
        auto clock = MockClock::install(beforeMidnight);
        Recorder recorder;
        recorder.count = 3;
        recorder.loop.start();
        recorder.count = 1;
        clock->elapse(59s);
        QCOMPARE(recorder.reads, 1);
        clock->elapse(1s);
        QCOMPARE(recorder.reads, 2);
        QCOMPARE(recorder.shown.last(), tokala::badgeFor(1));

        // And at the next one, a day later.
        clock->elapse(24h - 1s);
        QCOMPARE(recorder.reads, 2);
        clock->elapse(1s);
        QCOMPARE(recorder.reads, 3);
    }

    // Asleep across midnight: the wall clock jumps while no timer sees time pass.
    void wakeAfterMidnightReadsAgain()
    {
        auto clock = MockClock::install(beforeMidnight);
        Recorder recorder;
        recorder.loop.start();
        clock->set(beforeMidnight.addSecs(8 * 3600));
        recorder.loop.recheck();
        QTRY_COMPARE(recorder.reads, 2);
    }

    void stoppedOrGoneShowsNothing()
    {
        auto clock = MockClock::install(beforeMidnight);
        {
            Recorder recorder;
            recorder.loop.start();
            recorder.loop.stop();
            QVERIFY(!recorder.loop.isRunning());
            recorder.loop.refresh();
            clock->elapse(48h);
            QCOMPARE(recorder.reads, 1);

            // A second start shows at once again.
            recorder.loop.start();
            QCOMPARE(recorder.reads, 2);
        }
        // The loop's midnight timer went with it.
        QCOMPARE(clock->armedTimerCount(), 0);
        clock->elapse(48h);
    }
};

QTEST_GUILESS_MAIN(TestBadgeLoop)
#include "tst_badgeloop.moc"
