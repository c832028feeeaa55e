// The real program through the ends of its life: started again without its service it keeps and
// fires the alerts it saved; SIGTERM, SIGINT and SIGHUP make it quit the normal way; and it
// outlives its D-Bus session. Each test runs it signed in, in a D-Bus session of its own with a
// keyring and the test notification server, against a service it cannot reach.
#include "LoopbackHttpServer.h"
#include "PrivateBus.h"
#include "RunningProgram.h"

#include "alerts/NotificationCenter.h"
#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tokala;
using namespace tokala::test;

namespace {

constexpr int startupTimeoutMs = 30'000;
// Connecting to the program's socket and writing a line to it.
constexpr int localTimeoutMs = 5'000;

// The D-Bus session of one test: the bus, an unlocked keyring holding a login token, and the
// test notification server.
class PrivateSession final
{
public:
    PrivateSession() = default;
    Q_DISABLE_COPY_MOVE(PrivateSession)
    ~PrivateSession()
    {
        QDBusConnection::disconnectFromBus(connectionName());
        for (QProcess *process : {&m_notifications, &m_keyring}) {
            process->kill();
            process->waitForFinished();
        }
    }

    [[nodiscard]] bool start(const QString &folder, QProcessEnvironment environment)
    {
        if (!m_bus.start(folder))
            return false;
        m_address = m_bus.address();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
        m_environment = environment;

        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(u"gnome-keyring-daemon"_s,
            {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
        m_keyring.write("tokala");
        m_keyring.closeWriteChannel();
        m_notifications.setProcessEnvironment(environment);
        m_notifications.start(QStringLiteral(FAKE_NOTIFICATION_SERVER), QStringList());
        if (!waitForName(u"org.freedesktop.secrets"_s)
            || !waitForName(u"org.tokala.FakeNotifications"_s))
            return false;

        QProcess store;
        store.setProcessEnvironment(environment);
        store.start(QStringLiteral(STORE_TOKEN), {u"tk"_s});
        return store.waitForFinished(20'000) && store.exitCode() == 0;
    }

    [[nodiscard]] const QProcessEnvironment &environment() const { return m_environment; }

    // Ends the bus under everyone connected to it.
    void stopBus()
    {
        QDBusConnection::disconnectFromBus(connectionName());
        m_bus.stop();
    }

    // The titles of the notifications the test server was asked to show.
    [[nodiscard]] QStringList shown() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.tokala.FakeNotifications"_s,
            u"/org/tokala/FakeNotifications"_s, u"org.tokala.FakeNotifications"_s, u"Calls"_s);
        const QDBusMessage reply = connection().call(call, QDBus::Block, 5'000);
        QStringList titles;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return titles;
        const QJsonArray calls
            = QJsonDocument::fromJson(reply.arguments().constFirst().toString().toUtf8()).array();
        for (const QJsonValue &call : calls)
            titles.append(call.toObject().value(u"summary"_s).toString());
        return titles;
    }

private:
    [[nodiscard]] QString connectionName() const { return u"session-of-the-test"_s; }
    [[nodiscard]] QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(m_address, connectionName());
    }

    [[nodiscard]] bool waitForName(const QString &name) const
    {
        return QTest::qWaitFor(
            [&] {
                QDBusConnectionInterface *bus = connection().interface();
                return bus && bus->isServiceRegistered(name).value();
            },
            10'000);
    }

    PrivateBus m_bus; // starts no services, so nothing stands in for the test's own
    QProcess m_keyring;
    QProcess m_notifications;
    QString m_address;
    QProcessEnvironment m_environment;
};

} // namespace

class TestLifecycle final : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_home;
    std::unique_ptr<PrivateSession> m_session;

    [[nodiscard]] QString folder(const QString &name) const { return m_home->filePath(name); }
    [[nodiscard]] QString queueFile() const
    {
        return folder(u"state"_s) + u"/tokala/notifications.json"_s;
    }

    // The identifiers in the saved queue; nothing when the file is missing or unreadable.
    [[nodiscard]] std::optional<QStringList> savedQueue() const
    {
        QFile file(queueFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonValue requests
            = QJsonDocument::fromJson(file.readAll()).object().value(u"requests"_s);
        if (!requests.isArray())
            return std::nullopt;
        QStringList identifiers;
        for (const QJsonValue &request : requests.toArray())
            identifiers.append(request.toObject().value(u"identifier"_s).toString());
        return identifiers;
    }

    // The queue a run with the service left behind: one alert a few seconds away, one later.
    void saveQueue(double soonSeconds) const
    {
        NotificationCenter::Setup setup;
        setup.stateFile = queueFile();
        setup.bus = [] { return QDBusConnection(u"not connected"_s); };
        NotificationCenter center(setup);
        const auto request = [](const QString &id, const QString &title, double seconds) {
            return NotificationRequest {.identifier = u"reminder-"_s + id,
                .content = {.title = title, .body = u"待办 · 09:00"_s, .timeSensitive = true},
                .fireDate = QDateTime::currentDateTimeUtc().addMSecs(qRound64(seconds * 1000))};
        };
        center.replacePendingNotificationRequests(
            {request(u"soon"_s, u"快到了"_s, soonSeconds), request(u"later"_s, u"晚些"_s, 3600)});
    }

    [[nodiscard]] QString socketPath() const { return folder(u"run"_s) + u"/tokala.sock"_s; }
    [[nodiscard]] bool socketReady() const { return QFileInfo::exists(socketPath()); }

    // Asks the running program to show its windows, as a second launch does.
    [[nodiscard]] bool activate() const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(localTimeoutMs))
            return false;
        const QByteArrayView message = SingleInstance::activationMessage;
        socket.write(message.data(), message.size());
        const bool written = socket.waitForBytesWritten(localTimeoutMs);
        socket.disconnectFromServer();
        return written;
    }

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
        for (const QString &name :
            {u"run"_s, u"config"_s, u"home"_s, u"state"_s, u"cache"_s, u"data"_s})
            QVERIFY(QDir(m_home->path()).mkdir(name));
        QVERIFY(QFile::setPermissions(folder(u"run"_s),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"HOME"_s, folder(u"home"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder(u"run"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, folder(u"config"_s));
        environment.insert(u"XDG_STATE_HOME"_s, folder(u"state"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, folder(u"cache"_s));
        environment.insert(u"XDG_DATA_HOME"_s, folder(u"data"_s));
        pointServicesAtClosedPorts(environment);
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            environment.remove(name);

        m_session = std::make_unique<PrivateSession>();
        QVERIFY(m_session->start(m_home->path(), environment));
    }

    void cleanup()
    {
        m_session.reset();
        m_home.reset();
    }

    // Started signed in but without its service, the program keeps what the last run saved
    // and shows each alert at its instant; the queue on disk is never anything but complete.
    void offlineStartFiresTheSavedAlerts()
    {
        saveQueue(4);
        RunningProgram program(QStringLiteral(TOKALA_BINARY), m_session->environment());

        bool alwaysComplete = true;
        const bool shown = QTest::qWaitFor(
            [&] {
                const std::optional<QStringList> queue = savedQueue();
                alwaysComplete = alwaysComplete && queue && queue->contains(u"reminder-later"_s);
                return m_session->shown().contains(u"快到了"_s);
            },
            20'000);
        QVERIFY2(shown, qPrintable(program.log()));
        QVERIFY2(alwaysComplete, qPrintable(program.log()));
        QCOMPARE(savedQueue(), QStringList {u"reminder-later"_s});
        QVERIFY(program.running());

        program.send(SIGTERM);
        QVERIFY2(program.endedNormally(startupTimeoutMs), qPrintable(program.log()));
        QVERIFY(program.log().contains(u"[app] 收到 SIGTERM，正常退出"_s));
        QCOMPARE(savedQueue(), QStringList {u"reminder-later"_s});
    }

    void signalsQuitTheNormalWay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsQuitTheNormalWay()
    {
        QFETCH(int, signal);
        saveQueue(3600);
        RunningProgram program(QStringLiteral(TOKALA_BINARY), m_session->environment());
        QTRY_VERIFY_WITH_TIMEOUT(socketReady(), startupTimeoutMs);

        program.send(signal);

        QVERIFY2(program.endedNormally(startupTimeoutMs), qPrintable(program.log()));
        const QString line
            = u"[app] 收到 %1，正常退出"_s.arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(program.log().contains(line), qPrintable(program.log()));
        QCOMPARE(savedQueue(), (QStringList {u"reminder-soon"_s, u"reminder-later"_s}));
    }

    // The D-Bus session going away (a crash, a restart of the desktop) leaves the program
    // running on its own: keyring and notifications unavailable, its alerts kept.
    void outlivesItsSessionBus()
    {
        saveQueue(3600);
        // A service that hangs up on every request, as unreachable as a closed port, but which
        // shows when the program has read its token from the keyring.
        LoopbackHttpServer service;
        QVERIFY(service.start());
        CannedResponse hangUp;
        hangUp.hangUp = true;
        service.respondWith(hangUp);
        QProcessEnvironment environment = m_session->environment();
        environment.insert(u"TOKALA_API_BASE"_s, service.url(u"/mp/api"_s));
        RunningProgram program(QStringLiteral(TOKALA_BINARY), environment);
        const auto askedWithToken = [&] {
            for (const RecordedRequest &request : service.requests()) {
                if (request.headers.value("authorization") == "Bearer tk")
                    return true;
            }
            return false;
        };
        // The token came from the keyring, over the session bus.
        QTRY_VERIFY2_WITH_TIMEOUT(askedWithToken(), qPrintable(program.log()), startupTimeoutMs);
        QVERIFY2(program.running(), qPrintable(program.log()));

        m_session->stopBus();
        // A request handled after the bus went away: by then Qt D-Bus has seen its connection
        // close.
        QVERIFY(activate());
        QTRY_VERIFY2_WITH_TIMEOUT(
            program.log().contains(u"[app] 再次启动：显示已打开的窗口"_s) || !program.running(),
            qPrintable(program.log()), startupTimeoutMs);

        QVERIFY2(program.running(), qPrintable(program.log()));
        QVERIFY2(!program.log().contains(u"收到 SIGTERM"_s), qPrintable(program.log()));
        QCOMPARE(savedQueue(), (QStringList {u"reminder-soon"_s, u"reminder-later"_s}));
        program.send(SIGTERM);
        QVERIFY2(program.endedNormally(startupTimeoutMs), qPrintable(program.log()));
    }
};

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
