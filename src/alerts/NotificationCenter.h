#pragma once

#include "alerts/AlertStateFile.h"
#include "alerts/WallClockTimer.h"
#include "util/Expected.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace tokala {

// What the user sees of one notification.
struct NotificationContent final {
    QString title;
    QString body;
    bool sound = false; // play the program's alert sound (duka.wav); silent otherwise
    bool timeSensitive = false; // shown with critical urgency, through "do not disturb"
    QJsonObject userInfo; // {"id": …, "title": …} for a reminder; empty for a test

    bool operator==(const NotificationContent &) const = default;
};

// One notification waiting for its instant.
struct NotificationRequest final {
    QString identifier;
    NotificationContent content;
    double timeInterval = 0; // seconds between adding the request and showing it
    QDateTime fireDate; // when it is shown (UTC); set when the request is added

    bool operator==(const NotificationRequest &) const = default;
};

enum class PresentationOption { sound = 0x1, list = 0x2, banner = 0x4, badge = 0x8 };
Q_DECLARE_FLAGS(PresentationOptions, PresentationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PresentationOptions)

// Decides how a notification is presented while the program is the active application.
class NotificationCenterDelegate
{
public:
    NotificationCenterDelegate() = default;
    virtual ~NotificationCenterDelegate() = default;
    Q_DISABLE_COPY_MOVE(NotificationCenterDelegate)

    [[nodiscard]] virtual PresentationOptions willPresent(
        const NotificationRequest &request) const = 0;
};

// The machine's notification centre and where the centre keeps its queue. The defaults are the
// real ones; tests inject their own.
struct NotificationCenterSetup final {
    // The session bus, on which the notification server (org.freedesktop.Notifications) lives.
    std::function<QDBusConnection()> bus = &QDBusConnection::sessionBus;
    // The pending requests, kept across restarts.
    QString stateFile = defaultStateFile();
    // The alert sound as a file the server can play; empty when there is none.
    std::function<QString()> soundFile = &bundledSoundFile;
    QString iconName = QStringLiteral("tokala");
    QString desktopEntry = QStringLiteral("tokala");
    std::chrono::milliseconds recheckPeriod = WallClockTimer::defaultRecheckPeriod;
    // How long the server may take to answer before it counts as absent.
    std::chrono::milliseconds serverTimeout {std::chrono::seconds(10)};
    // A request this late or later (the program was not running, or the computer slept through
    // its instant) is dropped instead of shown.
    std::chrono::milliseconds lateLimit {std::chrono::minutes(10)};
    // Whether the program is the active application right now.
    std::function<bool()> isFrontmost = &applicationIsFrontmost;

    // $XDG_STATE_HOME/tokala/notifications.json ($XDG_STATE_HOME defaults to ~/.local/state).
    [[nodiscard]] static QString defaultStateFile();
    // duka.wav, copied from the program's resources to $XDG_CACHE_HOME/tokala/ when it is not
    // there yet (a notification server needs a file); empty when that fails.
    [[nodiscard]] static QString bundledSoundFile();
    [[nodiscard]] static bool applicationIsFrontmost();
};

// Why no notification server answered.
struct NotificationServerProblem final {
    enum class Kind {
        noServer, // the session bus has no notification server at all
        other, // no session bus, no answer in time, or the server failed
    };
    Kind kind = Kind::other;
    QString message; // the bus's own error text

    bool operator==(const NotificationServerProblem &) const = default;
};

// The local notification centre. The freedesktop notification server shows a notification the
// moment it gets one and cannot schedule, so the centre keeps the pending requests itself, each
// with its wall-clock instant, and hands each one to the server over D-Bus when it falls due.
// The queue is saved to a file on every change, written whole and atomically, so pending requests
// outlive a restart of the program, or its sudden end (they go on firing until someone removes
// them). Main thread only.
//
// "Authorised" means that a notification server answers on the session bus.
class NotificationCenter final : public QObject
{
    Q_OBJECT

public:
    using Setup = NotificationCenterSetup;

    // The application name every notification carries.
    static constexpr QStringView appName = u"嘟卡提醒";
    // At most this many saved requests are restored, so that a damaged or foreign file cannot
    // flood the desktop; the program itself queues at most 60 reminders and a test or two.
    static constexpr qsizetype restoredLimit = 64;
    // A saved queue larger than this is not read at all.
    static constexpr qint64 stateSizeLimit = AlertStateFile::sizeLimit;

    // Loads the saved queue. Requests whose instant passed while the program was not running
    // are shown at once when less than `lateLimit` late and dropped otherwise.
    explicit NotificationCenter(Setup setup = {}, QObject *parent = nullptr);
    ~NotificationCenter() override;
    Q_DISABLE_COPY_MOVE(NotificationCenter)

    // True when a notification server answers.
    [[nodiscard]] QCoro::Task<bool> isAuthorized() const;
    // Asks the notification server to identify itself; the bus's error text when none answers.
    [[nodiscard]] QCoro::Task<Expected<void, QString>> requestAuthorization() const;
    // The same question, with why no server answered.
    [[nodiscard]] QCoro::Task<Expected<void, NotificationServerProblem>> checkServer() const;

    // Without a delegate, nothing is shown while the program is the active application.
    void setDelegate(const NotificationCenterDelegate *delegate) { m_delegate = delegate; }
    [[nodiscard]] const NotificationCenterDelegate *delegate() const { return m_delegate; }

    // Queues `request` to be shown `timeInterval` seconds from now, replacing a pending request
    // with the same identifier.
    void add(NotificationRequest request);
    // Replaces the whole queue with `requests` in one step (a later request with the same
    // identifier replaces an earlier one), each to be shown `timeInterval` seconds from now.
    void replacePendingNotificationRequests(QList<NotificationRequest> requests);
    void removeAllPendingNotificationRequests();
    // In the order they were added.
    [[nodiscard]] const QList<NotificationRequest> &pendingNotificationRequests() const
    {
        return m_pending;
    }

public Q_SLOTS:
    // Measures the wall clock again (after a wake from sleep): shows what has fallen due.
    void recheck() { m_timer.recheck(); }

private:
    void load();
    void save() const;
    void keepUnchangedInstant(NotificationRequest &request) const;
    // Whether two queues show the same notifications at the same instants, in the same order.
    [[nodiscard]] static bool sameSchedule(
        const QList<NotificationRequest> &a, const QList<NotificationRequest> &b);
    void arm();
    void fireDue();
    void present(const NotificationRequest &request) const;
    [[nodiscard]] PresentationOptions presentationOptions(const NotificationRequest &request) const;
    [[nodiscard]] QVariantMap hints(
        const NotificationRequest &request, PresentationOptions options) const;

    Setup m_setup;
    QDBusConnection m_bus;
    AlertStateFile m_stateFile;
    const NotificationCenterDelegate *m_delegate = nullptr;
    QList<NotificationRequest> m_pending;
    WallClockTimer m_timer;
};

} // namespace tokala
