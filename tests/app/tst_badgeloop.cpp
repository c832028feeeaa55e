// The badge loop: what the tray icon shows for a count, and a loop that keeps it current.
#include "MockClock.h"

#include "app/BadgeLoop.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tokala::Badge;
using tokala::BadgeLoop;
using tokala::test::MockClock;

namespace {
constexpr auto shortPeriod = 20ms;

const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);

// A loop over a count the test sets, recording every badge it hands on.
struct Recorder final {
    qsizetype count = 0;
    QList<Badge> shown;
    BadgeLoop loop {
        [this] { return count; }, [this](const Badge &badge) { shown.append(badge); }, shortPeriod};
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

    // The first badge is handed on at once, the later ones as the count changes.
    void followsTheCount()
    {
        auto clock = MockClock::install(start);
        Recorder recorder;
        recorder.count = 2;
        recorder.loop.start();
        QVERIFY(recorder.loop.isRunning());
        QCOMPARE(recorder.shown, QList<Badge> {tokala::badgeFor(2)});

        recorder.count = 0;
        clock->elapse(shortPeriod - 1ms);
        QCOMPARE(recorder.shown.size(), 1);
        clock->elapse(1ms);
        QCOMPARE(recorder.shown, (QList<Badge> {tokala::badgeFor(2), tokala::badgeFor(0)}));
        recorder.count = 7;
        clock->elapse(shortPeriod);
        QCOMPARE(recorder.shown.size(), 3);
        QCOMPARE(recorder.shown.last(), tokala::badgeFor(7));
        // One badge a period, however long it runs.
        clock->elapse(10 * shortPeriod);
        QCOMPARE(recorder.shown.size(), 13);
    }

    // Were the first loop still running after a restart, stopping would leave it ticking.
    void aSecondStartReplacesTheFirst()
    {
        auto clock = MockClock::install(start);
        Recorder recorder;
        recorder.loop.start();
        recorder.loop.start();
        QCOMPARE(recorder.shown.size(), 2);
        // Only the second loop ticks.
        clock->elapse(shortPeriod);
        QCOMPARE(recorder.shown.size(), 3);
        recorder.loop.stop();
        QVERIFY(!recorder.loop.isRunning());

        recorder.count = 5;
        clock->elapse(10 * shortPeriod);
        QCOMPARE(recorder.shown.size(), 3);
    }

    void destroyingTheLoopEndsIt()
    {
        auto clock = MockClock::install(start);
        int reads = 0;
        {
            BadgeLoop loop([&reads] { return ++reads; }, [](const Badge &) {}, shortPeriod);
            loop.start();
        }
        QCOMPARE(reads, 1);
        clock->elapse(5 * shortPeriod);
        QCOMPARE(reads, 1);
    }
};

QTEST_GUILESS_MAIN(TestBadgeLoop)
#include "tst_badgeloop.moc"
