// The one-time warning that the desktop has no system tray.
#include "app/MissingTrayCheck.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tokala::MissingTrayCheck;
using tokala::UserDefaults;

namespace {
const QString warnedKey = QString(MissingTrayCheck::warnedKey);

constexpr auto patience = 150ms;

// One launch's check against a settings file the test owns. The tray comes up at the look
// numbered `trayFromLook` (counting from 1); never when it is 0.
struct Launch final {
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
                    warnedAfter = std::chrono::milliseconds(firstLook.elapsed());
                },
            .defaults = [settingsFile] { return UserDefaults(settingsFile); },
            .delay = 30ms,
            .retry = 10ms,
            .patience = patience,
        })
    { }
    Launch(const QString &settingsFile, bool trayAvailable)
        : Launch(settingsFile, trayAvailable ? 1 : 0)
    { }

    int looks = 0;
    int warnings = 0;
    QElapsedTimer firstLook;
    std::chrono::milliseconds warnedAfter {0};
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
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void check_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QVariant>(
            "stored"); // what `notchWarned` holds before: bool, string or nothing
        QTest::addColumn<bool>("shown");
        QTest::addColumn<std::optional<bool>>("storedAfter");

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
        if (stored.typeId() == QMetaType::Bool)
            defaults.setBool(warnedKey, stored.toBool());
        else if (stored.typeId() == QMetaType::QString)
            defaults.setString(warnedKey, stored.toString());

        Launch launch(settingsFile(), trayAvailable);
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
        Launch launch(settingsFile(), trayFromLook);
        launch.check.schedule();
        QTRY_COMPARE(launch.looks, trayFromLook);
        QTRY_VERIFY(!launch.check.isWaiting());
        QTest::qWait(int(patience.count()) + 50);
        QCOMPARE(launch.looks, trayFromLook); // no look after the tray was found
        QCOMPARE(launch.warnings, 0);
        QCOMPARE(UserDefaults(settingsFile()).boolValue(warnedKey), std::optional<bool>());
    }

    void warnsOnlyAfterWaitingLongEnough()
    {
        Launch launch(settingsFile(), 0);
        launch.check.schedule();
        QTRY_COMPARE(launch.warnings, 1);
        QVERIFY(launch.warnedAfter >= patience);
        QVERIFY2(launch.looks > 2, "looked again while waiting");
        QVERIFY(!launch.check.isWaiting());
    }

    // Once per launch, after the delay; and never again on the next launch.
    void warnsOnceEver()
    {
        {
            Launch first(settingsFile(), false);
            first.check.schedule();
            first.check.schedule();
            QVERIFY(first.check.isScheduled());
            QCOMPARE(first.warnings, 0);
            QTRY_COMPARE(first.warnings, 1);
            QTest::qWait(100);
            QCOMPARE(first.warnings, 1);
        }
        QCOMPARE(UserDefaults(settingsFile()).boolValue(warnedKey), std::optional<bool>(true));

        Launch second(settingsFile(), false);
        second.check.schedule();
        QTRY_VERIFY(second.looks > 0 && !second.check.isWaiting());
        QCOMPARE(second.warnings, 0);
    }
};

QTEST_GUILESS_MAIN(TestMissingTrayCheck)
#include "tst_missingtraycheck.moc"
