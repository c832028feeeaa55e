/*
 * Maps the notification server's ActionInvoked signals back to the reminders they belong to. track
 * watches the reply to each Notify call, and once the server answers with an id, remember stores
 * the id and its reminder in m_reminders. m_order lists the same ids oldest first, so the map
 * never grows past trackedLimit. actionInvoked looks up the reminder for the signalled id and
 * turns the key into an AlertAction through actionFor; it emits invoked only when both are known.
 * A NotificationClosed signal drops the id, and the destructor undoes the constructor's
 * subscriptions with the same arguments.
 */
#include "alerts/NotificationActions.h"

#include "util/Logging.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tokala {
namespace {

const QString serverService = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString serverInterface = QStringLiteral("org.freedesktop.Notifications");

namespace Keys {
const QString open = QStringLiteral("default");
const QString complete = QStringLiteral("complete");
const QString snooze = QStringLiteral("snooze");
} // namespace Keys

} // namespace

NotificationActions::NotificationActions(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Without a connection no subscriptions are made, so neither slot is ever called by the bus.
    if (!m_bus.isConnected())
        return;
    // Naming the service makes Qt match only the signals of the name's current owner.
    m_bus.connect(serverService, serverPath, serverInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString)));
    m_bus.connect(serverService, serverPath, serverInterface, QStringLiteral("NotificationClosed"),
        this, SLOT(notificationClosed(uint, uint)));
}

NotificationActions::~NotificationActions()
{
    // Mirrors the constructor's guard, so disconnect is only tried on a connection that could have
    // made the subscriptions.
    if (!m_bus.isConnected())
        return;
    m_bus.disconnect(serverService, serverPath, serverInterface, QStringLiteral("ActionInvoked"),
        this, SLOT(actionInvoked(uint, QString)));
    m_bus.disconnect(serverService, serverPath, serverInterface,
        QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

QStringList NotificationActions::reminderActions()
{
    // A flat list that alternates key and label, as Notify's actions argument expects. The keys
    // are the same constants actionFor recognises, so every button shown maps back to an action.
    return {Keys::open, QStringLiteral("查看"), Keys::complete, QStringLiteral("完成"),
        Keys::snooze, QStringLiteral("稍后提醒")};
}

std::optional<AlertAction> NotificationActions::actionFor(const QString &key)
{
    if (key == Keys::open)
        return AlertAction::open();
    if (key == Keys::complete)
        return AlertAction::complete();
    // Every snooze chosen from a notification uses the fixed snoozeMinutes, 10.
    if (key == Keys::snooze)
        return AlertAction::snooze(snoozeMinutes);
    return std::nullopt;
}

void NotificationActions::track(const QDBusPendingCall &call, const QString &reminderId)
{
    // The watcher is parented to this, so it is destroyed with this object even if the call never
    // finishes. reminderId is captured by value because the reply arrives after the caller's
    // string is gone.
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, reminderId](QDBusPendingCallWatcher *finished) {
            // An error reply, or one that is not a single uint, leaves the id unknown, so actions
            // on that notification are later ignored.
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid())
                remember(reply.value(), reminderId);
            // deleteLater defers the deletion until the watcher's own finished emission has
            // returned.
            finished->deleteLater();
        });
}

void NotificationActions::remember(uint id, const QString &reminderId)
{
    // Forgetting first moves a reused id to the back of m_order instead of listing it twice, which
    // keeps the eviction count right.
    forget(id);
    m_reminders.insert(id, reminderId);
    m_order.append(id);
    // Eviction keeps both containers in step. With trackedLimit 200, remembering the 201st id
    // removes the oldest id from m_order and from m_reminders.
    while (m_order.size() > trackedLimit)
        m_reminders.remove(m_order.takeFirst());
}

void NotificationActions::forget(uint id)
{
    // remove returns how many entries it dropped, so m_order is searched only for ids that were
    // tracked. Ids of other programs' notifications cost nothing.
    if (m_reminders.remove(id) > 0)
        m_order.removeOne(id);
}

void NotificationActions::actionInvoked(uint id, const QString &key)
{
    const QString reminderId = reminderFor(id);
    const std::optional<AlertAction> action = actionFor(key);
    // Notifications of other applications and unrecognised keys both end here without a signal.
    if (reminderId.isEmpty() || !action)
        return;
    qCInfo(lcNotify).noquote() << QStringLiteral("通知上的操作：%1").arg(key);
    Q_EMIT invoked(reminderId, *action);
}

// The close reason is not needed: any close ends tracking.
void NotificationActions::notificationClosed(uint id, uint)
{
    forget(id);
}

} // namespace tokala
