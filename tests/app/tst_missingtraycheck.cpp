// The one-time warning that the desktop has no system tray.
#include "MockClock.h"

#include "app/MissingTrayCheck.h"
#include "platform/UserDefaults.h"
#include "util/Stopwatch.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tokala::MissingTrayCheck;
using tokala::UserDefaults;
using tokala::test::MockClock;

namespace {
const QString warnedKey = QString(MissingTrayCheck::warnedKey);

// Under the mock clock, schedule() makes the first look exactly `delay` later, then one look every
// `retry`, and the warning comes `patience` after the first look. So a tray that never appears is
// warned about at 30 + 150 = 180 ms after schedule().
constexpr auto delay = 30ms;
constexpr auto retry = 10ms;
constexpr auto patience = 150ms;

// A fixed instant for MockClock::install, so every timed test starts from the same clock reading.
const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);

// One launch's check against a settings file the test owns. The tray comes up at the look
// numbered `trayFromLook` (counting from 1); never when it is 0.
struct Launch final {
    // `looks` counts every availability query, and the first query starts `firstLook`, so
    // `warnedAfter` measures the time from the first look to the warning. Example: with
    // trayFromLook 3 the answers are false, false, true; with 0 every answer is false.
    Launch(const QString &settingsFile, int trayFromLook)
        : check({
            .trayAvailable =
                [this, trayFromLook] {
                    ++looks;
                    if (looks == 1)
                        firstLook.start();
                    return trayFromLook > 0 && looks >= trayFromLook;
                },
            .present =
                [this] {
                    ++warnings;
                    warnedAfter = firstLook.elapsed();
                },
            .defaults = [settingsFile] { return UserDefaults(settingsFile); },
            .delay = delay,
            .retry = retry,
            .patience = patience,
        })
    { }
    // Maps true to 1 (tray there at the first look) and false to 0 (never there).
    Launch(const QString &settingsFile, bool trayAvailable)
        : Launch(settingsFile, trayAvailable ? 1 : 0)
    { }

    int looks = 0;
    int warnings = 0;
    tokala::Stopwatch firstLook;
    std::chrono::milliseconds warnedAfter {0};
    // Declared last, so the counters and stopwatch its callbacks capture through `this` are built
    // before it and destroyed after it.
    MissingTrayCheck check;
};
} // namespace

class TestMissingTrayCheck final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    [[nodiscard]] QString settingsFile() const
    {
        return m_dir->filePath(u"tokala/settings.json"_s);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh directory for each test, so the warned flag written by one test never reaches
        // the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void check_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QVariant>(
            "stored"); // what `notchWarned` holds before: bool, string or nothing
        QTest::addColumn<bool>("shown");
        // An empty optional means the key is still absent afterwards, not that it holds false.
        QTest::addColumn<std::optional<bool>>("storedAfter");

        // The flag ends up true only when it was already true or a warning was shown; a tray that
        // is there writes nothing.
        QTest::newRow("tray there") << true << QVariant() << false << std::optional<bool>();
        QTest::newRow("tray there, warned before")
            << true << QVariant(true) << false << std::optional<bool>(true);
        QTest::newRow("no tray") << false << QVariant() << true << std::optional<bool>(true);
        QTest::newRow("no tray, warned before")
            << false << QVariant(true) << false << std::optional<bool>(true);
        QTest::newRow("no tray, explicitly not warned")
            << false << QVariant(false) << true << std::optional<bool>(true);
        // A value of another type counts as missing.
        QTest::newRow("no tray, the setting is a string")
            << false << QVariant(u"true"_s) << true << std::optional<bool>(true);
    }

    void check()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        QFETCH(std::optional<bool>, storedAfter);

        UserDefaults defaults(settingsFile());
        // An invalid QVariant seeds nothing, so the key starts absent; a string is stored as is,
        // and the check must treat it as unset.
        if (stored.typeId() == QMetaType::Bool)
            defaults.setBool(warnedKey, stored.toBool());
        else if (stored.typeId() == QMetaType::QString)
            defaults.setString(warnedKey, stored.toString());

        Launch launch(settingsFile(), trayAvailable);
        // checkNow() looks once, synchronously, and its result says whether it warned.
        QCOMPARE(launch.check.checkNow(), shown);
        QCOMPARE(launch.warnings, shown ? 1 : 0);
        QCOMPARE(defaults.boolValue(warnedKey), storedAfter);
    }

    // A desktop's tray host often starts after the programs of the session.
    void aTrayThatComesUpLateIsWaitedFor_data()
    {
        QTest::addColumn<int>("trayFromLook");
        QTest::newRow("there at the first look") << 1;
        QTest::newRow("up at the second look") << 2;
        QTest::newRow("up after a few looks") << 5;
    }

    void aTrayThatComesUpLateIsWaitedFor()
    {
        QFETCH(int, trayFromLook);
        auto clock = MockClock::install(start);
        // Built after the clock is installed, so its timers run on the mock clock.
        Launch launch(settingsFile(), trayFromLook);
        launch.check.schedule();
        clock->elapse(delay - 1ms);
        QCOMPARE(launch.looks, 0);
        clock->elapse(1ms);
        QCOMPARE(launch.looks, 1);
        // One more look every retry interval until the tray is there.
        clock->elapse((trayFromLook - 1) * retry);
        QCOMPARE(launch.looks, trayFromLook);
        QVERIFY(!launch.check.isWaiting());
        // Waiting past the whole patience shows that finding the tray stops the looks, and that no
        // warning or flag follows.
        clock->elapse(patience + 50ms);
        QCOMPARE(launch.looks, trayFromLook); // no look after the tray was found
        QCOMPARE(launch.warnings, 0);
        QCOMPARE(UserDefaults(settingsFile()).boolValue(warnedKey), std::optional<bool>());
    }

    void warnsOnlyAfterWaitingLongEnough()
    {
        auto clock = MockClock::install(start);
        Launch launch(settingsFile(), 0);
        launch.check.schedule();
        // At 179 ms the check is still waiting and has warned no one.
        clock->elapse(delay + patience - 1ms);
        QCOMPARE(launch.warnings, 0);
        QVERIFY(launch.check.isWaiting());
        // The look at the end of the patience is the last one.
        clock->elapse(1ms);
        QCOMPARE(launch.warnings, 1);
        // Exactly 150 ms, because the first look started the stopwatch when the mock clock stood
        // at 30 ms.
        QCOMPARE(launch.warnedAfter, patience);
        QVERIFY2(launch.looks > 2, "looked again while waiting");
        QVERIFY(!launch.check.isWaiting());
        const int looks = launch.looks;
        // Ten times the patience with no new look or warning shows the check has stopped for good.
        clock->elapse(10 * patience);
        QCOMPARE(launch.looks, looks);
        QCOMPARE(launch.warnings, 1);
    }

    // Once per launch, after the delay; and never again on the next launch.
    void warnsOnceEver()
    {
        auto clock = MockClock::install(start);
        {
            Launch first(settingsFile(), false);
            first.check.schedule();
            // A second schedule() on the same check adds no second warning: only one warning
            // follows.
            first.check.schedule();
            QVERIFY(first.check.isScheduled());
            QCOMPARE(first.warnings, 0);
            clock->elapse(delay + patience);
            QCOMPARE(first.warnings, 1);
            clock->elapse(100ms);
            QCOMPARE(first.warnings, 1);
        }
        QCOMPARE(UserDefaults(settingsFile()).boolValue(warnedKey), std::optional<bool>(true));

        Launch second(settingsFile(), false);
        second.check.schedule();
        clock->elapse(delay + patience);
        // The second launch still looks for the tray, but the stored flag keeps it from warning.
        QVERIFY(second.looks > 0);
        QVERIFY(!second.check.isWaiting());
        QCOMPARE(second.warnings, 0);
    }
};

QTEST_GUILESS_MAIN(TestMissingTrayCheck)
#include "tst_missingtraycheck.moc"
