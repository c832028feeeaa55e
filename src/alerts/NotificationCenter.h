#pragma once

#include "alerts/DesktopNotificationDisplay.h"
#include "alerts/NotificationQueueFile.h"
#include "alerts/NotificationRequest.h"
#include "alerts/NotificationServer.h"
#include "alerts/WallClockTimer.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace tokala {

// The machine's notification server and where the centre keeps its queue. The defaults are the
// real ones; tests inject their own.
struct NotificationCenterSetup final {
    // The session bus, on which the notification server (org.freedesktop.Notifications) lives.
    std::function<QDBusConnection()> bus = &QDBusConnection::sessionBus;
    // The pending requests, kept across restarts.
    QString stateFile = defaultStateFile();
    // The alert sound as a file the server can play; empty when there is none.
    std::function<QString()> soundFile = &DesktopNotificationDisplay::bundledSoundFile;
    QString iconName = QStringLiteral("tokala");
    QString desktopEntry = QStringLiteral("tokala");
    std::chrono::milliseconds recheckPeriod = WallClockTimer::defaultRecheckPeriod;
    // How long the server may take to answer before it counts as absent.
    std::chrono::milliseconds serverTimeout {std::chrono::seconds(10)};
    // A request this late or later (the program was not running, or the computer slept through
    // its instant) is reported as missed (`missed`) instead of shown.
    std::chrono::milliseconds lateLimit {std::chrono::minutes(10)};
    // Whether the program is the active application right now.
    std::function<bool()> isFrontmost = &DesktopNotificationDisplay::applicationIsFrontmost;

    [[nodiscard]] static QString defaultStateFile() { return NotificationQueueFile::defaultPath(); }
    [[nodiscard]] static QString bundledSoundFile()
    {
        return DesktopNotificationDisplay::bundledSoundFile();
    }
};

// The local notification centre: the scheduling of pending notification requests. The
// freedesktop notification server shows a notification the moment it gets one and cannot
// schedule, so the centre keeps the pending requests itself, each with its wall-clock instant,
// and hands each one to its desktop-notification display when it falls due. The queue is saved
// (NotificationQueueFile) on every change, so pending requests outlive a restart of the program,
// or its sudden end (they go on firing until someone removes them). Main thread only.
class NotificationCenter final : public QObject
{
    Q_OBJECT

public:
    using Setup = NotificationCenterSetup;

    static constexpr qsizetype restoredLimit = NotificationQueueFile::restoredLimit;
    static constexpr qint64 stateSizeLimit = NotificationQueueFile::sizeLimit;

    // Loads the saved queue. Requests whose instant passed while the program was not running
    // are shown (from the event loop) when less than `lateLimit` late and reported as missed
    // otherwise.
    explicit NotificationCenter(Setup setup = {}, QObject *parent = nullptr);
    ~NotificationCenter() override;
    Q_DISABLE_COPY_MOVE(NotificationCenter)

    // The notification server the requests go to.
    [[nodiscard]] const NotificationServer &server() const { return m_server; }
    [[nodiscard]] DesktopNotificationDisplay &display() { return m_display; }
    [[nodiscard]] const DesktopNotificationDisplay &display() const { return m_display; }
    // The buttons of reminders' notifications and what the server reports of them.
    [[nodiscard]] NotificationActions &actions() { return m_actions; }
    [[nodiscard]] const NotificationActions &actions() const { return m_actions; }

    // Queues `request` for its `fireDate`, replacing a pending request with the same identifier.
    void add(NotificationRequest request);
    // Replaces the whole queue with `requests` in one step (a later request with the same
    // identifier replaces an earlier one).
    void replacePendingNotificationRequests(QList<NotificationRequest> requests);
    void removeAllPendingNotificationRequests();
    // In the order they were added.
    [[nodiscard]] const QList<NotificationRequest> &pendingNotificationRequests() const
    {
        return m_pending;
    }

    // Takes out at once every request whose instant has passed, shown or missed, as its timer
    // would: what falls due must not be lost to a replacement that comes before the timer.
    void settleDue() { fireDue(); }

public Q_SLOTS:
    // Measures the wall clock again (after a wake from sleep): shows what has fallen due.
    void recheck() { m_timer.recheck(); }

Q_SIGNALS:
    // `request` fell due and left the queue; `inTime`: it was shown, else it came too late.
    void settled(const tokala::NotificationRequest &request, bool inTime);

private:
    void keepUnchangedInstant(NotificationRequest &request) const;
    void save() const { m_file.save(m_pending); }
    void arm();
    void fireDue();

    Setup m_setup;
    NotificationServer m_server;
    NotificationActions m_actions;
    DesktopNotificationDisplay m_display;
    NotificationQueueFile m_file;
    QList<NotificationRequest> m_pending;
    WallClockTimer m_timer;
};

} // namespace tokala
