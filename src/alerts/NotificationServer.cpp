/*
 * Client for the calls made to the freedesktop notification server over D-Bus. Each query method
 * hands a copy of the bus handle and the timeout to a static coroutine, so the running task does
 * not depend on this object. isAuthorized and requestAuthorization both come down to
 * checkServerTask. That is a GetServerInformation call whose reply content is ignored, so any
 * answer counts as authorised. capabilities asks GetCapabilities and falls back on an empty list
 * on any failure. notify returns the raw pending call, so callers can read the id the server
 * assigns.
 */
#include "alerts/NotificationServer.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace tokala {
namespace {

const QString serverService = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString serverInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage serverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(serverService, serverPath, serverInterface, method);
}

// The bus's answer for a name that nobody owns and no service file can start.
NotificationServerProblem::Kind problemKind(const QDBusError &error)
{
    // Every other error, such as a timeout or a failing server, is classed as other.
    return error.type() == QDBusError::ServiceUnknown ? NotificationServerProblem::Kind::noServer
                                                      : NotificationServerProblem::Kind::other;
}

} // namespace

NotificationServer::NotificationServer(
    QDBusConnection bus, std::chrono::milliseconds timeout, Identity identity)
    : m_bus(std::move(bus))
    , m_timeout(timeout)
    , m_identity(std::move(identity))
{ }

QCoro::Task<bool> NotificationServer::isAuthorized() const
{
    // The coroutine receives the bus and timeout by value rather than through this, so it keeps
    // working if this object goes away.
    return isAuthorizedTask(m_bus, m_timeout);
}

QCoro::Task<Expected<void, QString>> NotificationServer::requestAuthorization() const
{
    return requestAuthorizationTask(m_bus, m_timeout);
}

QCoro::Task<Expected<void, NotificationServerProblem>> NotificationServer::checkServer() const
{
    return checkServerTask(m_bus, m_timeout);
}

QCoro::Task<bool> NotificationServer::isAuthorizedTask(
    QDBusConnection bus, std::chrono::milliseconds timeout)
{
    const Expected<void, NotificationServerProblem> answer
        = co_await checkServerTask(std::move(bus), timeout);
    // Only whether an answer came matters; the kind of problem is dropped.
    co_return answer.hasValue();
}

QCoro::Task<Expected<void, QString>> NotificationServer::requestAuthorizationTask(
    QDBusConnection bus, std::chrono::milliseconds timeout)
{
    const Expected<void, NotificationServerProblem> answer
        = co_await checkServerTask(std::move(bus), timeout);
    // Keeps only the bus's message text and drops the problem's kind.
    if (!answer)
        co_return unexpected(answer.error().message);
    co_return {};
}

QCoro::Task<Expected<void, NotificationServerProblem>> NotificationServer::checkServerTask(
    QDBusConnection bus, std::chrono::milliseconds timeout)
{
    if (!bus.isConnected()) {
        // The fixed text is used when the bus reports no error message of its own.
        const QString reason = bus.lastError().message();
        co_return unexpected(NotificationServerProblem {NotificationServerProblem::Kind::other,
            reason.isEmpty() ? QStringLiteral("没有连接到 D-Bus 会话总线") : reason});
    }
    // The watcher lives in the coroutine frame, so it stays valid across the suspension below.
    QDBusPendingCallWatcher watcher(
        bus.asyncCall(serverCall(QStringLiteral("GetServerInformation")), int(timeout.count())));
    // A call that has already finished emits no further finished signal, so waiting on it would
    // suspend the coroutine for good.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        const QDBusError error = watcher.error();
        co_return unexpected(NotificationServerProblem {problemKind(error), error.message()});
    }
    co_return {};
}

QCoro::Task<QStringList> NotificationServer::capabilities() const
{
    return capabilitiesTask(m_bus, m_timeout);
}

QCoro::Task<QStringList> NotificationServer::capabilitiesTask(
    QDBusConnection bus, std::chrono::milliseconds timeout)
{
    if (!bus.isConnected())
        co_return QStringList();
    QDBusPendingCallWatcher watcher(
        bus.asyncCall(serverCall(QStringLiteral("GetCapabilities")), int(timeout.count())));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    // An error or an empty reply gives an empty list, which callers read as the server not
    // supporting "actions".
    if (watcher.isError() || reply.arguments().isEmpty())
        co_return QStringList();
    co_return reply.arguments().constFirst().toStringList();
}

QDBusPendingCall NotificationServer::notify(const QString &summary, const QString &body,
    const QVariantMap &hints, int expireTimeoutMs, const QStringList &actions) const
{
    // fromError produces a finished call that carries the error, so callers handle a missing bus
    // like any failed call.
    if (!m_bus.isConnected()) {
        return QDBusPendingCall::fromError(
            QDBusError(QDBusError::Disconnected, QStringLiteral("没有连接到 D-Bus 会话总线")));
    }
    QDBusMessage call = serverCall(QStringLiteral("Notify"));
    // Arguments in Notify's order: application name, replaces_id 0 (always a new notification),
    // icon, summary, body, actions, hints, expire timeout.
    call << appName.toString() << uint(0) << m_identity.iconName << summary << body << actions
         << hints << expireTimeoutMs;
    return m_bus.asyncCall(call, int(m_timeout.count()));
}

} // namespace tokala
