#pragma once

#include "alerts/AlertAction.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tokala {

// The buttons of a reminder's desktop notification ("完成", "稍后提醒", and the notification
// itself, "default") and what the notification server reports of them. A notification's actions
// come back as ActionInvoked(id, key) with the id the server gave it, so the answer to every
// Notify of a reminder is followed and its id remembered (at most `trackedLimit`, forgotten when
// the server closes the notification). Signals are taken only from the owner of the server's
// name, and only for ids handed out to this program. Main thread only.
class NotificationActions final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype trackedLimit = 200;
    static constexpr int snoozeMinutes = 10;

    explicit NotificationActions(QDBusConnection bus, QObject *parent = nullptr);
    ~NotificationActions() override;
    Q_DISABLE_COPY_MOVE(NotificationActions)

    // Whether the server shows buttons (its capabilities include "actions"); false until told.
    [[nodiscard]] bool supported() const { return m_supported; }
    void setSupported(bool supported) { m_supported = supported; }

    // The `actions` of a reminder's notification, as pairs of key and label.
    [[nodiscard]] static QStringList reminderActions();
    // What `key` of an ActionInvoked stands for; nothing for a key of someone else's.
    [[nodiscard]] static std::optional<AlertAction> actionFor(const QString &key);

    // Follows `call`, a Notify for the reminder `reminderId`, for the id the server answers.
    void track(const QDBusPendingCall &call, const QString &reminderId);
    [[nodiscard]] int trackedCount() const { return int(m_reminders.size()); }
    // The reminder of the server's notification `id`; empty when it is none of ours.
    [[nodiscard]] QString reminderFor(uint id) const { return m_reminders.value(id); }

Q_SIGNALS:
    // The user chose `action` on the notification of the reminder `reminderId`.
    void invoked(const QString &reminderId, const tokala::AlertAction &action);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &key);
    void notificationClosed(uint id, uint reason);

private:
    void remember(uint id, const QString &reminderId);
    void forget(uint id);

    QDBusConnection m_bus;
    bool m_supported = false;
    QHash<uint, QString> m_reminders;
    QList<uint> m_order; // oldest first
};

} // namespace tokala
