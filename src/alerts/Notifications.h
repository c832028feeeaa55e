#pragma once

#include "alerts/AlertAction.h"
#include "alerts/MissedAlerts.h"
#include "alerts/NotificationCenter.h"
#include "alerts/PanelAlertQueue.h"
#include "alerts/SnoozeList.h"
#include "platform/AlertSettings.h"
#include "platform/UserDefaults.h"
#include "platform/WakeMonitor.h"
#include "service/ReminderRecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tokala {

// How the user is presented notifications while the program is the active application: like at
// any other time, with sound, in the list and as a banner. Clicking a notification does nothing
// beyond what the notification server does anyway.
class ForegroundPresenter final : public NotificationCenterDelegate
{
public:
    ForegroundPresenter() = default;
    Q_DISABLE_COPY_MOVE(ForegroundPresenter)

    [[nodiscard]] PresentationOptions willPresent(const AlertMessage &message) const override;
};

// One alert of a reminder: its next due instant, or one of a health reminder's times that day.
struct DueAlert final {
    Reminder reminder;
    QDateTime instant;

    bool operator==(const DueAlert &) const = default;
};

// What the scheduling works with. The defaults are the real ones; tests inject their own.
struct NotificationsSetup final {
    NotificationCenterSetup center {};
    // The settings store, opened again for every read.
    std::function<UserDefaults()> defaults = &UserDefaults::standard;
    // The bus logind announces wake-ups on; one that is not connected means no wake trigger.
    std::function<QDBusConnection()> wakeBus = &QDBusConnection::systemBus;
    // Where the waiting alert panels are kept; empty: "panel-alerts.json" beside the centre's
    // queue.
    QString panelStateFile;
    // Where the alerts put off by the user are kept; empty: "snoozes.json" beside the centre's
    // queue.
    QString snoozeStateFile;
};

// The desktop's own alerts for reminders due within the next 48 hours: it decides what is due
// when, and the displays show it. A notification through the notification centre, which hands it
// to the desktop-notification display at its instant, and, when the panel setting is on, a timer
// that asks for the floating alert panel at the due instant (`panelDue`, which the panel display
// follows, see AlertPanel::attach).
// Every `reschedule` throws away all that was scheduled and schedules again from the given list.
// What was scheduled stays in force, in memory and on disk, until the new schedule is complete
// and replaces it in one step, so a program that ends at any moment keeps either the old alerts
// or the new ones, and they fire after the next start even without the service.
//
// Every timer is set for a wall-clock instant and measured again at least once a minute and on
// every wake from sleep. An alert more than 10 minutes late (the computer slept through its
// instant, or the program was not running) is not shown but goes to the list of missed alerts
// (`missed`). A reschedule first settles whatever has fallen due, so that a refresh arriving
// before the wake-up's re-check loses nothing.
//
// A reminder's alert can be put off (`snooze`): it comes again, notification and panel, that many
// minutes later. The snoozes are kept in their own file (SnoozeList), and every schedule keeps
// each one while its reminder is still there, pending and unchanged, until its alert has been
// shown or counted as missed.
// The buttons of a reminder's notification arrive as `alertAction`. Main thread only.
class Notifications final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)

public:
    using Setup = NotificationsSetup;

    inline static const QString kEnabled = AlertSettings::enabledKey;
    inline static const QString kSound = AlertSettings::soundKey;
    inline static const QString kPanel = AlertSettings::panelKey;
    inline static const QString kPanelSeconds = AlertSettings::panelSecondsKey;

    static constexpr qint64 horizonSeconds = 172'800; // 48 hours
    static constexpr int maximumAlerts = 60;
    static constexpr qint64 testDelaySeconds = 5;

    explicit Notifications(Setup setup = {}, QObject *parent = nullptr);
    ~Notifications() override;
    Q_DISABLE_COPY_MOVE(Notifications)

    // The program's instance, created on first use and never destroyed.
    [[nodiscard]] static Notifications &shared();

    // The settings, read on every call; a stored value of another type counts as missing.
    [[nodiscard]] bool enabled() const; // "notifyEnabled", default true
    [[nodiscard]] bool sound() const; // "notifySound", default true
    [[nodiscard]] bool panel() const; // "notifyPanel", default true
    [[nodiscard]] int panelSeconds() const; // "notifyPanelSeconds", default 20

    // Whether a notification server answered the last time it was asked.
    [[nodiscard]] bool authorized() const { return m_authorized; }
    [[nodiscard]] NotificationCenter &center() { return m_center; }
    [[nodiscard]] const NotificationCenter &center() const { return m_center; }
    [[nodiscard]] const ForegroundPresenter &presenter() const { return m_presenter; }

    // Once at start-up: installs the foreground presenter and asks the notification server.
    [[nodiscard]] QCoro::Task<> requestAuthorization();
    // Asks the notification server again.
    [[nodiscard]] QCoro::Task<> refreshAuthorization();
    // Replaces every scheduled alert with those for `items`. When calls overlap, the latest wins.
    [[nodiscard]] QCoro::Task<> reschedule(QList<Reminder> items);
    // A notification five seconds from now, to show that notifications work.
    [[nodiscard]] QCoro::Task<> sendTestNotification();
    // Notifications waiting in the centre, whatever scheduled them.
    [[nodiscard]] int pendingCount() const
    {
        return int(m_center.pendingNotificationRequests().size());
    }
    // Panel timers that have yet to fire.
    [[nodiscard]] int panelTimerCount() const { return m_panels.pendingCount(); }
    [[nodiscard]] const PanelAlertQueue &panels() const { return m_panels; }
    [[nodiscard]] const SnoozeList &snoozes() const { return m_snoozes; }
    // The alerts that came too late to be shown, until the user has seen them.
    [[nodiscard]] MissedAlerts &missed() { return m_missed; }
    [[nodiscard]] const MissedAlerts &missed() const { return m_missed; }

    // Alerts `reminder` again `minutes` from now, in place of an earlier snooze of it; the next
    // schedules keep it while the reminder stays as it is now.
    void snooze(const Reminder &reminder, int minutes);

    // `instant` as "HH:mm" in China Standard Time.
    [[nodiscard]] static QString hm(const QDateTime &instant);
    // At most this much of a title goes into an alert; the rest would never be seen.
    static constexpr qsizetype titleLimit = 256;

    // The notification request of `alert`: "reminder-<id>", with "@HH:mm" for a reminder that
    // alerts at several times of its day.
    [[nodiscard]] static QString identifier(const DueAlert &alert);
    // The notification body: "<kind label> · HH:mm", or just "HH:mm" for a reminder of no kind.
    [[nodiscard]] static QString body(const DueAlert &alert);
    // The alerts of the pending reminders that fall due after `now` and no later than `horizon`,
    // earliest first (equal instants keep the order of `items`), at most `limit` of them. A
    // reminder alerts at its time on its due day; a health reminder with times of day
    // (`config.intervals`) at each of them that day instead.
    [[nodiscard]] static QList<DueAlert> dueList(
        const QList<Reminder> &items, const QDateTime &now, const QDateTime &horizon, int limit);

public Q_SLOTS:
    // Measures the wall clock again for every timer; runs on every wake from sleep.
    void recheckTimers();

Q_SIGNALS:
    // A panel timer fell due: the alert panel should show this for `seconds`; `reminderId` is
    // empty for an alert of no reminder.
    void panelDue(
        const QString &title, const QString &subtitle, int seconds, const QString &reminderId);
    // The user chose `action` on the desktop notification of the reminder `reminderId`.
    void alertAction(const QString &reminderId, const tokala::AlertAction &action);
    // The test notification asks for the panel's alert sound, played at once.
    void soundRequested();
    void authorizedChanged(bool authorized);

private:
    // The coroutines behind the tasks above; see docs/coroutines.md.
    static QCoro::Task<> requestAuthorizationTask(
        QPointer<Notifications> self, NotificationServer server);
    static QCoro::Task<> refreshAuthorizationTask(
        QPointer<Notifications> self, NotificationServer server);
    static QCoro::Task<> rescheduleTask(QPointer<Notifications> self, NotificationServer server,
        quint64 generation, QList<Reminder> items);
    static QCoro::Task<> sendTestNotificationTask(
        QPointer<Notifications> self, NotificationServer server);
    // Asks a server newly found what it can show, once.
    static QCoro::Task<> learnCapabilities(QPointer<Notifications> self, NotificationServer server);

    void setAuthorized(bool authorized);
    // The rest of `reschedule`, once the notification server has answered.
    void scheduleFor(const QList<Reminder> &items);
    // The rest of `sendTestNotification`, once the notification server has answered.
    void queueTestNotification();
    // One line on why notifications cannot be shown; a plain one when there is no server at all.
    void logServerProblem(const NotificationServerProblem &problem) const;
    // Replaces everything scheduled with the alerts of `list` and `snoozes`, as seen at `now`.
    void schedule(
        const QList<DueAlert> &list, const QList<SnoozedAlert> &snoozes, const QDateTime &now);
    [[nodiscard]] bool boolSetting(const QString &key, bool fallback) const;
    // An alert of `reminderId` due at `instant` left its queue: shown when `inTime`, else missed.
    void settle(
        const QString &reminderId, const QString &title, const QDateTime &instant, bool inTime);
    struct Batch;
    // When the snooze of `reminderId` falls due; nothing when it has none.
    [[nodiscard]] std::optional<QDateTime> snoozedInstant(const QString &reminderId) const;
    // An empty schedule made with the settings of this moment.
    [[nodiscard]] Batch batchAt(const QDateTime &now) const;

    Setup m_setup;
    ForegroundPresenter m_presenter;
    NotificationCenter m_center;
    PanelAlertQueue m_panels;
    SnoozeList m_snoozes;
    MissedAlerts m_missed;
    WakeMonitor m_wake;
    bool m_authorized = false;
    bool m_capabilitiesAsked = false; // of the server that answers now
    quint64 m_generation = 0; // of the latest reschedule
};

} // namespace tokala
