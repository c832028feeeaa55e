// The settings card "提醒设置" beside the footer's gear, under the offscreen platform: its switches
// write the keys the alerts read, the sample panel and the test notification go through the
// program's actions, launch at login writes and removes the autostart entry, and the card is a
// popup of the panel that Escape closes.
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "alerts/Notifications.h"
#include "panel/NotifySettings.h"
#include "panel/PanelFooter.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A sample panel as the card asked for it.
struct Shown final {
    QString title;
    QString subtitle;
    // This is the display time the showAlertPanel action received, in seconds.
    int seconds = 0;
};

} // namespace

// Each test gets a fresh temporary folder that holds the settings file and the autostart folder.
// The card's actions only count or record their calls into the members below.
class NotifySettingsTest final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;
    // This is optional so init can emplace a new folder for each test, replacing the previous one.
    std::optional<QTemporaryDir> m_dir;
    QList<Shown> m_shown;
    int m_testNotifications = 0;
    int m_pending = 0;
    int m_quits = 0;
    // This is the program path written into the autostart entry. One test clears it to make
    // writing the entry fail.
    QString m_program = u"/usr/bin/tokala"_s;

    [[nodiscard]] QString settingsFile() const
    {
        return m_dir->filePath(u"tokala/settings.json"_s);
    }
    [[nodiscard]] QString autostartFolder() const { return m_dir->filePath(u"autostart"_s); }
    // These read the same file the card writes, so a test can see what a switch stored.
    [[nodiscard]] UserDefaults defaults() const { return UserDefaults(settingsFile()); }

    [[nodiscard]] NotifySettings::Setup setup()
    {
        // Logout is left empty. The defaults and launch-at-login setups both point into the
        // temporary folder, so no test writes outside it.
        return {
            .actions = {
                .showAlertPanel =
                    [this](const QString &title, const QString &subtitle, int seconds) {
                        m_shown.append({title, subtitle, seconds});
                    },
                .sendTestNotification = [this] { ++m_testNotifications; },
                .pendingCount = [this] { return m_pending; },
                .quit = [this] { ++m_quits; },
            },
            .logout = {},
            .defaults = [file = settingsFile()] { return UserDefaults(file); },
            .launchAtLogin =
                [this] {
                    // The standard setup is kept, but its folder, program and settings file are
                    // redirected.
                    LaunchAtLogin::Setup launch = LaunchAtLogin::standardSetup();
                    launch.autostartFolder = autostartFolder();
                    launch.program = m_program;
                    launch.defaults = [file = settingsFile()] { return UserDefaults(file); };
                    return launch;
                },
        };
    }

    // The alerts' own view of the same settings file.
    [[nodiscard]] Notifications::Setup alerting() const
    {
        Notifications::Setup result;
        result.center.stateFile = m_dir->filePath(u"state/notifications.json"_s);
        result.center.isFrontmost = [] { return false; };
        result.defaults = [file = settingsFile()] { return UserDefaults(file); };
        // QDBusConnection looked up by a name that was never connected gives a connection that is
        // not connected.
        result.wakeBus = [] { return QDBusConnection(u"no such connection"_s); };
        return result;
    }

    [[nodiscard]] static bool alertingReads(const Notifications &notifications, const QString &key)
    {
        if (key == Notifications::kEnabled)
            return notifications.enabled();
        if (key == Notifications::kSound)
            return notifications.sound();
        // Any key other than kEnabled or kSound reads panel(), so the data rows must use only
        // these three keys.
        return notifications.panel();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // XDG_CONFIG_HOME is pointed at the temporary folder, so anything resolved through the
        // config home lands in it too.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
        m_shown.clear();
        m_testNotifications = 0;
        m_pending = 0;
        m_quits = 0;
        m_program = u"/usr/bin/tokala"_s;
    }

    void switchesWriteTheKeysAlertingReads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("notification") << u"settings.enabled"_s << Notifications::kEnabled;
        QTest::newRow("sound") << u"settings.sound"_s << Notifications::kSound;
        QTest::newRow("panel") << u"settings.panel"_s << Notifications::kPanel;
    }

    void switchesWriteTheKeysAlertingReads()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        Notifications notifications(alerting());
        QWidget parent;
        {
            NotifySettings card(setup(), &parent);
            auto *box = child<QCheckBox>(card, name);
            QVERIFY(box);
            // Nothing stored: on, as alerting assumes.
            QVERIFY(box->isChecked());
            QVERIFY(alertingReads(notifications, key));

            box->click();
            // The switch writes an explicit false; it does not just remove the key.
            QCOMPARE(defaults().boolValue(key), std::optional<bool>(false));
            QVERIFY(!alertingReads(notifications, key));
        }
        // A new card starts from what is stored.
        NotifySettings again(setup(), &parent);
        auto *box = child<QCheckBox>(again, name);
        QVERIFY(!box->isChecked());
        box->click();
        // Clicking again turns the switch back on, and alerting reads it as on immediately.
        QVERIFY(alertingReads(notifications, key));
    }

    void secondsMenuWritesSecondsAndTheSampleUsesThem_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("5") << 5;
        QTest::newRow("10") << 10;
        QTest::newRow("60") << 60;
    }

    void secondsMenuWritesSecondsAndTheSampleUsesThem()
    {
        QFETCH(int, seconds);
        Notifications notifications(alerting());
        QWidget parent;
        NotifySettings card(setup(), &parent);
        auto *menu = child<QComboBox>(card, u"settings.seconds"_s);
        QVERIFY(menu);
        // There are five choices, each shown as the number from secondsChoices followed by " 秒".
        // With nothing stored, 20 is selected.
        QCOMPARE(menu->count(), 5);
        for (int i = 0; i < menu->count(); ++i)
            QCOMPARE(menu->itemText(i),
                QString::number(NotifySettings::secondsChoices.at(i)) + u" 秒"_s);
        QCOMPARE(menu->currentText(), u"20 秒"_s);

        // The data rows must be among the choices. Otherwise findText returns -1 and nothing would
        // be written.
        menu->setCurrentIndex(menu->findText(QString::number(seconds) + u" 秒"_s));
        QCOMPARE(
            defaults().integerValue(Notifications::kPanelSeconds), std::optional<qint64>(seconds));
        QCOMPARE(notifications.panelSeconds(), seconds);

        // The sample panel is shown with the chosen seconds, both in its subtitle and as its
        // display time.
        child<QAbstractButton>(card, u"settings.try"_s)->click();
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.front().title, u"这是一条示例提醒"_s);
        QCOMPARE(m_shown.front().subtitle, QString::number(seconds) + u" 秒后自动消失"_s);
        QCOMPARE(m_shown.front().seconds, seconds);
    }

    void launchSwitchWritesAndRemovesTheEntry()
    {
        QWidget parent;
        const QString entry = autostartFolder() + u"/tokala.desktop"_s;
        {
            NotifySettings card(setup(), &parent);
            auto *launch = child<QCheckBox>(card, u"settings.launchAtLogin"_s);
            QVERIFY(launch && !launch->isChecked());
            launch->click();
            QVERIFY(QFile::exists(entry));
        }
        NotifySettings card(setup(), &parent);
        auto *launch = child<QCheckBox>(card, u"settings.launchAtLogin"_s);
        QVERIFY(launch->isChecked()); // from the entry
        launch->click();
        QVERIFY(!QFile::exists(entry));
    }

    void launchSwitchKeepsTheChoiceWhenItFails()
    {
        m_program.clear(); // run from a build folder: no entry may be written
        QWidget parent;
        NotifySettings card(setup(), &parent);
        auto *launch = child<QCheckBox>(card, u"settings.launchAtLogin"_s);
        // QTest fails the test if this warning is never printed, so the failure must actually be
        // reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"设置开机自启失败"_s));
        launch->click();
        // The switch stays checked even though no entry could be written.
        QVERIFY(launch->isChecked());
        QVERIFY(!QFile::exists(autostartFolder() + u"/tokala.desktop"_s));
    }

    void pendingCountIsRefreshedWhenShown()
    {
        QWidget parent;
        parent.resize(400, 600);
        // The parent is shown and sized, so showBeside has a placed window to position the card
        // against.
        parent.show();
        m_pending = 3;
        QPointer<NotifySettings> card = new NotifySettings(setup(), &parent);
        // What counts is the number when it shows, not when it was made.
        m_pending = 7;
        card->showBeside(parent);
        auto *pending = child<QLabel>(*card, u"settings.pending"_s);
        QCOMPARE(pending->text(), u"已排 7 条"_s);
        QCOMPARE(accessibleName(pending), u"已排 7 条"_s);
        card->close();
    }

    void actionsGoThroughTheProgram()
    {
        QWidget parent;
        NotifySettings card(setup(), &parent);
        child<QAbstractButton>(card, u"settings.testNotification"_s)->click();
        QCOMPARE(m_testNotifications, 1);
        child<QAbstractButton>(card, u"settings.quit"_s)->click();
        // Each button calls its action exactly once.
        QCOMPARE(m_quits, 1);
        // Without an updater there is nothing to check.
        auto *check = child<QAbstractButton>(card, u"settings.checkUpdate"_s);
        QVERIFY(check && !check->isEnabled());
        QCOMPARE(child<QLabel>(card, u"settings.version"_s)->text(),
            u"版本 "_s + NotifySettings::version());
        QCOMPARE(child<QLabel>(card, u"settings.updateStatus"_s)->text(),
            u"已是最新版 "_s + NotifySettings::version());
        QVERIFY(!NotifySettings::version().isEmpty());
    }

    void everyControlIsNamedByItsText()
    {
        QWidget parent;
        NotifySettings card(setup(), &parent);
        const QList<QAbstractButton *> buttons = card.findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 10); // four switches, six buttons (one is "立即重启", hidden)
        for (QAbstractButton *button : buttons)
            QCOMPARE(accessibleName(button), button->text());
        // On Linux a screen reader names a menu by its choice and finds its label by relation.
        auto *menu = child<QComboBox>(card, u"settings.seconds"_s);
        // The test kit's accessibleName returns the menu's current choice, while the widget's own
        // accessibleName property stays 停留.
        QCOMPARE(accessibleName(menu), u"20 秒"_s);
        QCOMPARE(menu->accessibleName(), u"停留"_s);
    }

    void cardOpensBesideTheGearAndEscapeClosesIt()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        auto *footer = child<PanelFooter>(*panel, u"footer"_s);
        QVERIFY(footer);
        // The footer opens the card and keeps a pointer to it, which is compared below.
        footer->toggleSettingsCard();
        QPointer<NotifySettings> card = child<NotifySettings>(*panel, u"settings"_s);
        QVERIFY(card && card->isVisible());
        QVERIFY(card->windowFlags().testFlag(Qt::Popup));
        QCOMPARE(footer->settingsCard(), card.data());
        QTest::keyClick(card->windowHandle(), Qt::Key_Escape);
        QVERIFY(!card || !card->isVisible());
        // Escape only closes the card. It becomes null only after deferred deletions run, which
        // shows it deleted itself on close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.isNull());

        // "注销" signs out.
        footer->toggleSettingsCard();
        card = child<NotifySettings>(*panel, u"settings"_s);
        QVERIFY(card);
        // The user is checked to be logged in first, so the change after clicking 注销 proves that
        // the button signed them out.
        QCOMPARE(auth->state(), AuthStore::LoginState::loggedIn);
        child<QAbstractButton>(*card, u"settings.logout"_s)->click();
        QVERIFY(auth->state() != AuthStore::LoginState::loggedIn);
    }
};

QTEST_MAIN(NotifySettingsTest)
#include "tst_notifysettings.moc"
