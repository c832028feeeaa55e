// Views follow "today" in Beijing: the watch looks only while its view is on screen, and once
// each time the view shows.
#include "MockClock.h"

#include "panel/DayChangeWatch.h"

#include <QTest>
#include <QWidget>

using namespace std::chrono_literals;
using namespace tokala;
using tokala::test::MockClock;

namespace {
// 23:59 in Beijing on Thursday 2026-05-07.
const QDateTime beforeMidnight(QDate(2026, 5, 7), QTime(15, 59), Qt::UTC);
} // namespace

class TestDayChangeWatch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksWhileShown()
    {
        auto clock = MockClock::install(beforeMidnight);
        QWidget view;
        int changes = 0;
        auto *watch = new DayChangeWatch(&view, [&changes] { ++changes; });
        view.show();
        QVERIFY(watch->isLooking());
        QCOMPARE(changes, 0); // still the day it was made on

        clock->elapse(30s);
        QCOMPARE(changes, 0); // 23:59:30 is still Thursday
        clock->elapse(30s);
        QCOMPARE(changes, 1); // 00:00:00 is Friday
        clock->elapse(1h);
        QCOMPARE(changes, 1); // once a day
    }

    void hiddenViewIsNotWoken()
    {
        auto clock = MockClock::install(beforeMidnight);
        QWidget view;
        int changes = 0;
        auto *watch = new DayChangeWatch(&view, [&changes] { ++changes; });
        QVERIFY(!watch->isLooking());
        QCOMPARE(clock->armedTimerCount(), 0);
        clock->elapse(2h);
        QCOMPARE(changes, 0);

        // Shown after midnight: it looks at once.
        view.show();
        QCOMPARE(changes, 1);
        view.hide();
        QVERIFY(!watch->isLooking());
        QCOMPARE(clock->armedTimerCount(), 0);
        clock->elapse(48h);
        QCOMPARE(changes, 1);
        view.show();
        QCOMPARE(changes, 2);
    }
};

QTEST_MAIN(TestDayChangeWatch)
#include "tst_daychangewatch.moc"
