// A notification server for tests: takes org.freedesktop.Notifications on the session bus,
// shows nothing, and records every Notify call. Tests read the record over D-Bus
// (org.tokala.FakeNotifications, see FakeNotifications.h) and can make the server unreachable and
// reachable again. Started by with-notifications.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

// The name that SetReachable takes and gives up. The control name is registered once in main and
// is not released again.
const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString controlName = QStringLiteral("org.tokala.FakeNotifications");

// Keys each hint by its name as {type, value}, where type is the name of the variant's meta type.
// A uchar is written as its int value so the record holds a number: a hint byte 2 is recorded as
// 2.
QJsonObject describeHints(const QVariantMap &hints)
{
    QJsonObject described;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it) {
        const QVariant &value = it.value();
        const QString type = QString::fromLatin1(value.metaType().name());
        QJsonValue json = QJsonValue::fromVariant(value);
        if (value.metaType().id() == QMetaType::UChar)
            json = int(value.value<uchar>());
        described.insert(it.key(),
            QJsonObject {{QStringLiteral("type"), type}, {QStringLiteral("value"), json}});
    }
    return described;
}

// Exported at /org/freedesktop/Notifications with all its slots. QDBusContext gives
// GetServerInformation access to the incoming message, so it can send its reply later.
class Server final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Every Notify call in arrival order; Control reads it and clears it.
    QJsonArray calls;
    int answerDelayMs = 0; // of GetServerInformation

public Q_SLOTS:
    // Records the call and answers with its position in the record, counted from 1: the first call
    // gets 1, the second 2. replacesId is only recorded, so a replacing call still gets a new id.
    // replacesId is widened to qint64 so values above INT_MAX keep their value in JSON.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expireTimeout)
    {
        calls.append(QJsonObject {
            {QStringLiteral("appName"), appName},
            {QStringLiteral("replacesId"), qint64(replacesId)},
            {QStringLiteral("appIcon"), appIcon},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("body"), body},
            {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
            {QStringLiteral("hints"), describeHints(hints)},
            {QStringLiteral("expireTimeout"), expireTimeout},
        });
        return uint(calls.size());
    }

    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("sound")}; }

    // The output parameters become the extra reply arguments. With a delay, the call is marked as
    // answered later, so nothing is sent for this return. A reply carrying all four values is
    // built now, while message() refers to this call, and is sent after answerDelayMs; the
    // returned name is then not used.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        const QString name = QStringLiteral("tokala-fake-notifications");
        vendor = QStringLiteral("tokala");
        version = QStringLiteral("1.0");
        specVersion = QStringLiteral("1.2");
        if (answerDelayMs > 0) {
            setDelayedReply(true);
            const QDBusMessage reply = message().createReply({name, vendor, version, specVersion});
            QTimer::singleShot(
                answerDelayMs, this, [reply] { QDBusConnection::sessionBus().send(reply); });
        }
        return name;
    }

    // Accepted and ignored; the record keeps every notification.
    void CloseNotification(uint) { }
};

// Exported at /org/tokala/FakeNotifications under a bus name of its own, so tests can still reach
// it while the server name is given up.
class Control final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tokala.FakeNotifications")

public:
    explicit Control(Server &server)
        : m_server(server)
    { }

public Q_SLOTS:
    // Every Notify call so far, as a JSON array.
    QString Calls() { return QString::fromUtf8(QJsonDocument(m_server.calls).toJson()); }
    // Clears the record and the delay; whether the server is reachable stays as it is.
    void Reset()
    {
        m_server.calls = QJsonArray();
        m_server.answerDelayMs = 0;
    }
    void SetAnswerDelay(int milliseconds) { m_server.answerDelayMs = milliseconds; }
    // Takes or gives up the notification server's name; true when that worked.
    bool SetReachable(bool reachable)
    {
        // With DontQueueService the request fails at once when another process holds the name,
        // instead of waiting in the queue. DontAllowReplacement keeps other processes from taking
        // the name over.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (reachable) {
            return bus->registerService(serverName, QDBusConnectionInterface::DontQueueService,
                       QDBusConnectionInterface::DontAllowReplacement)
                == QDBusConnectionInterface::ServiceRegistered;
        }
        return bus->unregisterService(serverName);
    }

private:
    Server &m_server;
};

} // namespace

// Both objects are exported before any name is taken, so a client that finds a name also finds its
// objects. The && chain stops at the first failing step, prints the bus's last error and exits
// with 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server;
    Control control(server);
    const bool ok = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                        QDBusConnection::ExportAllSlots)
        && bus.registerObject(QStringLiteral("/org/tokala/FakeNotifications"), &control,
            QDBusConnection::ExportAllSlots)
        && control.SetReachable(true) && bus.registerService(controlName);
    if (!ok) {
        std::fprintf(
            stderr, "fake notification server: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}

#include "FakeNotificationServer.moc"
