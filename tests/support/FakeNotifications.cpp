/*
 * Client side of the fake notification server's control object. Each function sends one blocking
 * method call to org.tokala.FakeNotifications on the session bus and turns the reply into plain
 * values. calls() parses the JSON text that Calls returns back into ReceivedNotification records.
 * A failed or empty reply gives an empty list or false, and reset and setAnswerDelay ignore the
 * reply altogether.
 */
#include "FakeNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>

namespace tokala::test::FakeNotifications {
namespace {

// QDBus::Block waits for the reply without running an event loop, so nothing else in the test runs
// during the call; after five seconds the call gives up with an error reply.
QDBusMessage call(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(QStringLiteral("org.tokala.FakeNotifications"),
            QStringLiteral("/org/tokala/FakeNotifications"),
            QStringLiteral("org.tokala.FakeNotifications"), method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5'000);
}

} // namespace

QList<ReceivedNotification> calls()
{
    const QDBusMessage reply = call(QStringLiteral("Calls"));
    QList<ReceivedNotification> received;
    // An error reply, such as the server not running or the call timing out, gives an empty list,
    // the same as no calls at all.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return received;
    // Text that is not a JSON array gives an empty array, so no entries.
    const QJsonArray all
        = QJsonDocument::fromJson(reply.arguments().constFirst().toString().toUtf8()).array();
    for (const QJsonValue &entry : all) {
        const QJsonObject object = entry.toObject();
        QStringList actions;
        for (const QJsonValue &action : object.value(QStringLiteral("actions")).toArray())
            actions.append(action.toString());
        // Missing keys fall back to empty strings, empty lists and zero. replacesId was sent as a
        // qint64 and is narrowed back to uint here.
        received.append({
            .appName = object.value(QStringLiteral("appName")).toString(),
            .replacesId = uint(object.value(QStringLiteral("replacesId")).toInteger()),
            .appIcon = object.value(QStringLiteral("appIcon")).toString(),
            .summary = object.value(QStringLiteral("summary")).toString(),
            .body = object.value(QStringLiteral("body")).toString(),
            .actions = actions,
            .hints = object.value(QStringLiteral("hints")).toObject(),
            .expireTimeout = object.value(QStringLiteral("expireTimeout")).toInt(),
        });
    }
    return received;
}

void reset()
{
    call(QStringLiteral("Reset"));
}

bool setReachable(bool reachable)
{
    // Only a real reply whose first argument is true counts as success; an error reply or a
    // missing argument gives false.
    const QDBusMessage reply = call(QStringLiteral("SetReachable"), {reachable});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

void setAnswerDelay(int milliseconds)
{
    call(QStringLiteral("SetAnswerDelay"), {milliseconds});
}

} // namespace tokala::test::FakeNotifications
