// The actions of a reminder's alert through a notification server of the test's own on the
// private session bus: the buttons go along only to a server that shows buttons, the server's
// ActionInvoked signal reaches the store (完成) or puts the alert off (稍后提醒), and what does not
// come from the server, or names a notification that is not ours, is ignored.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "Settle.h"

#include "alerts/AlertPanel.h"
#include "alerts/Notifications.h"
#include "app/AlertActions.h"
#include "service/BJ.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// The name and path a notification server owns on the session bus; the Notifications code under
// test talks to whoever holds them.
const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");

// A time of day on one fixed day in BJ::timeZone(); tests use it only as the mock clock's start.
QDateTime bj(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 5, 7), QTime(hour, minute, second), BJ::timeZone());
}

// A notification server in this process, on a connection of its own: it answers with the
// capabilities it is given, records what it is asked to show, and sends the signals a real one
// sends when the user clicks.
class ActionServer final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as the server saw it: the id it returned, the summary and the action list.
    struct Shown final {
        uint id = 0;
        QString summary;
        QStringList actions;
    };

    // Ids count up from 41, one per Notify: the first notification gets 41, the second 42; 9999 in
    // foreignSignalsAreIgnored is never handed out.
    static constexpr uint firstId = 41;

    // Returned as-is by GetCapabilities; init sets a list with actions, and a test may replace it
    // before the Notifications object asks.
    QStringList capabilities;
    QList<Shown> shown;

    explicit ActionServer(QDBusConnection bus)
        : m_bus(std::move(bus))
    { }

    // The object is exported before the name is claimed, and the name is not claimed at all if the
    // export fails.
    [[nodiscard]] bool start()
    {
        return m_bus.registerObject(serverPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(serverName);
    }

    // Undoes start in reverse order: name first, then object.
    void stop()
    {
        m_bus.unregisterService(serverName);
        m_bus.unregisterObject(serverPath);
    }

    // Sends one of the server's signals from `from` (by default the server's own connection).
    void send(const QString &signal, const QVariantList &arguments,
        std::optional<QDBusConnection> from = std::nullopt) const
    {
        // The signal carries the server's path and interface, as the signals of a real server do.
        QDBusMessage message = QDBusMessage::createSignal(serverPath, serverName, signal);
        message.setArguments(arguments);
        // Sending from another connection lets a test forge the same signal from a sender that is
        // not the server.
        const QDBusConnection &bus = from ? *from : m_bus;
        bus.send(message);
        syncWithBus(bus);
    }

public Q_SLOTS:
    // Only summary and actions are recorded; every call gets a new id, whatever replaces-id it was
    // given.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &,
        const QStringList &actions, const QVariantMap &, int)
    {
        // E.g. with two notifications already shown, the third gets 41 + 2 = 43.
        const uint id = firstId + uint(shown.size());
        shown.append({id, summary, actions});
        return id;
    }
    QStringList GetCapabilities() { return capabilities; }
    // The server's name is the return value; vendor, version and spec version go back as out
    // parameters.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tokala");
        version = QStringLiteral("1.0");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("tokala-action-server");
    }
    // Closing does nothing; tests send NotificationClosed themselves when they need it.
    void CloseNotification(uint) { }

private:
    QDBusConnection m_bus;
};

} // namespace

class TestAlertActions final : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run and reset in init, so each test sees only its own data and
    // requests.
    FakeReminderService m_service;
    // A new folder for each test, so state and settings files never carry over.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made afresh in each init on a connection named "server" and torn down in cleanup.
    std::unique_ptr<ActionServer> m_server;

    [[nodiscard]] Notifications::Setup setup() const
    {
        Notifications::Setup setup;
        setup.center.stateFile = m_dir->filePath(QStringLiteral("state/notifications.json"));
        setup.center.isFrontmost = [] { return false; };
        setup.center.soundFile = [] { return QString(); };
        setup.defaults = [path = m_dir->filePath(QStringLiteral("settings.json"))] {
            return UserDefaults(path);
        };
        // A connection name that was never opened gives a connection that is not connected.
        setup.wakeBus = [] { return QDBusConnection(QStringLiteral("no such connection")); };
        return setup;
    }

    // A reminder's notification, shown through the centre as at its instant.
    void showReminder(MockClock::Guard &clock, Notifications &notifications, const QString &id)
    {
        // Due one second from now; moving the clock on by 1s below makes it fire.
        notifications.center().add({.identifier = QStringLiteral("reminder-") + id,
            .content = {.title = QStringLiteral("提醒 ") + id,
                .userInfo = {{QStringLiteral("id"), id}, {QStringLiteral("title"), id}}},
            .fireDate = Clock::currentDateTimeUtc().addSecs(1)});
        // The count before the fire, so the wait ends on exactly one new Notify.
        const qsizetype before = m_server->shown.size();
        clock->elapse(1s);
        QVERIFY(waitUntil([&] { return m_server->shown.size() == before + 1; }));
        // The server has it; where it shows buttons, wait for its answer to reach us too.
        if (notifications.center().actions().supported()) {
            // Once reminderFor gives a reminder for the newest id, the id the server returned has
            // been tied to this reminder.
            QVERIFY(waitUntil([&] {
                return !notifications.center()
                            .actions()
                            .reminderFor(m_server->shown.constLast().id)
                            .isEmpty();
            }));
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_server = std::make_unique<ActionServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"server"_qs));
        // The default server shows buttons; the buttons test's rows replace this list.
        m_server->capabilities = {u"body"_qs, u"actions"_qs};
        QVERIFY(m_server->start());
    }

    void cleanup()
    {
        m_server->stop();
        m_server.reset();
        // The connection is closed only after the object registered on it is gone.
        QDBusConnection::disconnectFromBus(u"server"_qs);
    }

    void buttonsOnlyWhereTheServerShowsThem_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        // Key and label alternate in the action list: default/查看, complete/完成, snooze/稍后提醒.
        const QStringList buttons {
            u"default"_qs, u"查看"_qs, u"complete"_qs, u"完成"_qs, u"snooze"_qs, u"稍后提醒"_qs};
        QTest::newRow("actions") << QStringList {u"body"_qs, u"actions"_qs} << buttons;
        QTest::newRow("no actions") << QStringList {u"body"_qs, u"sound"_qs} << QStringList();
        QTest::newRow("no capabilities at all") << QStringList() << QStringList();
    }

    void buttonsOnlyWhereTheServerShowsThem()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        m_server->capabilities = capabilities;
        auto clock = MockClock::install(bj(9, 0));
        Notifications notifications(setup());
        awaitTask(notifications.requestAuthorization());
        QVERIFY(notifications.authorized());
        // supported follows the advertised "actions" capability alone; a server that gives none at
        // all counts as not supporting them.
        QCOMPARE(notifications.center().actions().supported(), !actions.isEmpty());

        showReminder(clock, notifications, u"a"_qs);
        QCOMPARE(m_server->shown.constLast().actions, actions);
        // Only a notification that went out with buttons is tracked.
        QCOMPARE(notifications.center().actions().trackedCount(), actions.isEmpty() ? 0 : 1);

        // The test notification is no reminder's: never any buttons.
        awaitTask(notifications.sendTestNotification());
        clock->elapse(5s);
        QVERIFY(waitUntil([&] { return m_server->shown.size() == 2; }));
        // The test notification's summary tells it apart from the reminder shown before it.
        QCOMPARE(m_server->shown.constLast().summary, u"嘟卡提醒"_qs);
        QCOMPARE(m_server->shown.constLast().actions, QStringList());
    }

    void completeReachesTheService()
    {
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Two reminders for the same day, loaded into the store from the fake service.
        m_service.data.insert(u"reminders"_qs,
            page({reminderJson(u"a"_qs, u"2026-05-07"_qs),
                reminderJson(u"b"_qs, u"2026-05-07"_qs)}));
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->items().size(), 2);
        auto clock = MockClock::install(bj(8, 0));
        Notifications notifications(setup());
        AlertPanel panel(AlertPanel::Options {.soundEnabled = [] { return false; }});
        QStringList opened;
        // AlertActions joins the notifications' choices to the store and the panel; showReminder
        // here only records which id was opened.
        AlertActions actions({.notifications = notifications,
            .panel = panel,
            .store = *store,
            .auth = *auth,
            .showReminder = [&](const QString &id) { opened.append(id); }});
        QSignalSpy chosen(&notifications, &Notifications::alertAction);
        awaitTask(notifications.requestAuthorization());
        showReminder(clock, notifications, u"b"_qs);
        // Requests from the load are cleared, so only the setStatus caused by the click is
        // counted.
        m_service.clearRequests();

        // The complete key on the last shown id, which is reminder b's notification.
        m_server->send(u"ActionInvoked"_qs, {m_server->shown.constLast().id, u"complete"_qs});
        QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_qs) == 1; }));
        QCOMPARE(m_service.bodyOf(u"setStatus"_qs).value(u"id"_qs).toString(), u"b"_qs);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst().at(0).toString(), u"b"_qs);
        QCOMPARE(chosen.constFirst().at(1).value<AlertAction>(), AlertAction::complete());
        // Completing must not also open the reminder.
        QVERIFY(opened.isEmpty());

        // Clicking the notification itself shows the reminder in the program.
        m_server->send(u"ActionInvoked"_qs, {m_server->shown.constLast().id, u"default"_qs});
        QVERIFY(waitUntil([&] { return opened.size() == 1; }));
        QCOMPARE(opened.constFirst(), u"b"_qs);
    }

    void snoozeFromTheNotificationIsTenMinutes()
    {
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        m_service.data.insert(u"reminders"_qs, page({reminderJson(u"a"_qs, u"2026-05-07"_qs)}));
        awaitTask(store->load(*auth, true));
        auto clock = MockClock::install(bj(9, 0));
        Notifications notifications(setup());
        AlertPanel panel(AlertPanel::Options {.soundEnabled = [] { return false; }});
        AlertActions actions({.notifications = notifications,
            .panel = panel,
            .store = *store,
            .auth = *auth,
            .showReminder = [](const QString &) {}});
        awaitTask(notifications.requestAuthorization());
        showReminder(clock, notifications, u"a"_qs);
        // The click instant; the snooze must land 600 seconds, ten minutes, after it.
        const QDateTime clicked = Clock::currentDateTimeUtc();

        m_server->send(u"ActionInvoked"_qs, {m_server->shown.constLast().id, u"snooze"_qs});
        QVERIFY(waitUntil([&] { return notifications.snoozes().entries().size() == 1; }));
        QCOMPARE(notifications.snoozes().entries().constFirst().instant, clicked.addSecs(600));
        // The put-off alert is queued again in the centre under the snooze-<id> identifier.
        QCOMPARE(notifications.center().pendingNotificationRequests().constLast().identifier,
            u"snooze-a"_qs);
        // Snoozing sends no status change to the service.
        QCOMPARE(m_service.count(u"setStatus"_qs), 0);
    }

    // Signals for notifications that are not ours, or from anyone but the server, count for
    // nothing; a later genuine one shows that the earlier ones have arrived and were ignored.
    void foreignSignalsAreIgnored()
    {
        auto clock = MockClock::install(bj(9, 0));
        Notifications notifications(setup());
        QSignalSpy chosen(&notifications, &Notifications::alertAction);
        awaitTask(notifications.requestAuthorization());
        showReminder(clock, notifications, u"a"_qs);
        showReminder(clock, notifications, u"b"_qs);
        const uint a = m_server->shown.at(0).id;
        const uint b = m_server->shown.at(1).id;
        QCOMPARE(notifications.center().actions().trackedCount(), 2);

        // A second connection on the same bus: the same signal from it has a sender other than the
        // server.
        QDBusConnection other
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"other"_qs);
        // A genuine id and key, but not sent by the server.
        m_server->send(u"ActionInvoked"_qs, {a, u"complete"_qs}, other);
        // An id the server never handed out.
        m_server->send(u"ActionInvoked"_qs, {uint(9999), u"complete"_qs});
        // A key that is none of the alert's actions.
        m_server->send(u"ActionInvoked"_qs, {a, u"something else"_qs});
        // Once the server reports b as closed, b stops being tracked.
        m_server->send(u"NotificationClosed"_qs, {b, uint(2)});
        m_server->send(u"ActionInvoked"_qs, {b, u"complete"_qs}); // closed: no longer ours
        m_server->send(u"ActionInvoked"_qs, {a, u"default"_qs});
        QVERIFY(waitUntil([&] { return chosen.count() > 0; }));
        // Pending events run after the first emission so that any later one would also be counted.
        runPendingEvents();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst(),
            (QVariantList {u"a"_qs, QVariant::fromValue(AlertAction::open())}));
        // Only a is still tracked; the close removed b.
        QCOMPARE(notifications.center().actions().trackedCount(), 1);
        QDBusConnection::disconnectFromBus(u"other"_qs);
    }

    void remembersABoundedNumberOfNotifications()
    {
        auto clock = MockClock::install(bj(9, 0));
        Notifications notifications(setup());
        awaitTask(notifications.requestAuthorization());
        const qsizetype limit = NotificationActions::trackedLimit;
        // i <= limit adds limit + 1 reminders, one more than can be tracked, all due at the same
        // second.
        for (qsizetype i = 0; i <= limit; ++i) {
            notifications.center().add({.identifier = u"reminder-"_qs + QString::number(i),
                .content = {.title = u"t"_qs,
                    .userInfo = {{u"id"_qs, QString::number(i)}, {u"title"_qs, u"t"_qs}}},
                .fireDate = Clock::currentDateTimeUtc().addSecs(1)});
        }
        clock->elapse(1s);
        QVERIFY(waitUntil([&] { return m_server->shown.size() == limit + 1; }));
        // Tracking settles at the limit, not at limit + 1.
        QVERIFY(waitUntil(
            [&] { return notifications.center().actions().trackedCount() == int(limit); }));
        // The oldest is forgotten first.
        QVERIFY(notifications.center()
                    .actions()
                    .reminderFor(m_server->shown.constFirst().id)
                    .isEmpty());
        QVERIFY(!notifications.center()
                     .actions()
                     .reminderFor(m_server->shown.constLast().id)
                     .isEmpty());
    }
};

QTEST_MAIN(TestAlertActions)
#include "tst_alertactions.moc"
