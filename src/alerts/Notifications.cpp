/*
 * Turns the reminder list into scheduled desktop notifications and floating panels, and routes
 * what happens to them back. reschedule and the other public tasks pass a QPointer and a copied
 * NotificationServer to static coroutines. These first refresh authorisation and capability
 * support, then act on the object only if it still exists. scheduleFor settles whatever already
 * fell due, builds one Batch from dueList and the snooze list, and replaces the centre's queue and
 * the panel queue together. Settled signals from both queues update m_snoozes through settle and
 * record late alerts in m_missed. Actions chosen on notifications go to alertAction, and a wake
 * from sleep makes both timers read the clock again.
 */
#include "alerts/Notifications.h"

#include "service/BJ.h"
#include "util/Clock.h"
#include "util/Logging.h"
#include "util/ShortText.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <optional>

namespace tokala {
namespace {

NotificationContent reminderContent(const DueAlert &alert, bool withSound)
{
    // The title is shortened once and reused in userInfo, so the notification and its reported
    // title agree.
    const QString title = shortened(alert.reminder.title, Notifications::titleLimit);
    return {
        .title = title,
        .body = Notifications::body(alert),
        .sound = withSound,
        .timeSensitive = true,
        .userInfo = {{QStringLiteral("id"), alert.reminder.id}, {QStringLiteral("title"), title}},
    };
}

NotificationContent snoozeContent(const SnoozedAlert &alert, bool withSound)
{
    return {
        .title = alert.title,
        .body = alert.body,
        .sound = withSound,
        .timeSensitive = true,
        .userInfo
        = {{QStringLiteral("id"), alert.reminderId}, {QStringLiteral("title"), alert.title}},
    };
}

QString snoozeIdentifier(const QString &reminderId)
{
    // There is one snooze identifier per reminder, so a new snooze replaces the earlier one's
    // request in the centre.
    return QStringLiteral("snooze-") + reminderId;
}

// `name` beside the notification centre's queue, unless `chosen` names a file.
QString besideQueue(const NotificationsSetup &setup, const QString &chosen, const QString &name)
{
    if (!chosen.isEmpty())
        return chosen;
    // Example: with the queue at …/tokala/notifications.json, snoozes.json is placed in …/tokala.
    return QFileInfo(setup.center.stateFile).absolutePath() + u'/' + name;
}

// The times of day a reminder alerts at on its due day: a health reminder's times when it has
// any, else its single time.
QStringList timesOfDay(const Reminder &reminder)
{
    // Falls back on the single time when the reminder is not a health one, has no intervals, or
    // has an empty list.
    if (reminder.type == ReminderType::health && reminder.config.intervals
        && !reminder.config.intervals->isEmpty())
        return *reminder.config.intervals;
    return {reminder.time};
}

PanelAlertQueue::Setup panelQueueSetup(const NotificationsSetup &setup)
{
    return {
        .stateFile = besideQueue(setup, setup.panelStateFile, QStringLiteral("panel-alerts.json")),
        .recheckPeriod = setup.center.recheckPeriod,
        .lateLimit = setup.center.lateLimit};
}

} // namespace

// The notification requests and panels of one schedule.
struct Notifications::Batch final {
    // Whether a server answered. Without one, no notification requests are built, only panels.
    bool authorized = false;
    bool withSound = false;
    // From the panel setting; when set, every alert also gets a panel and its notification is
    // silent.
    bool withPanel = false;
    // How long each panel stays open, from panelSeconds.
    int seconds = 0;
    // The single reading of the clock that all delays in this batch are measured from.
    QDateTime now;
    QList<NotificationRequest> requests;
    QList<PanelAlert> panels;

    [[nodiscard]] NotificationContent content(const DueAlert &alert) const
    {
        // The panel plays the sound when it opens; the notification stays silent then.
        return reminderContent(alert, withSound && !withPanel);
    }
    [[nodiscard]] NotificationContent content(const SnoozedAlert &alert) const
    {
        return snoozeContent(alert, withSound && !withPanel);
    }

    void add(
        const QString &identifier, const NotificationContent &content, const QDateTime &instant)
    {
        if (authorized) {
            // Never sooner than a second from now.
            const qint64 delayMs = std::max<qint64>(now.msecsTo(instant), 1'000);
            requests.append(
                {.identifier = identifier, .content = content, .fireDate = now.addMSecs(delayMs)});
        }
        if (withPanel) {
            // Unlike the notification request, the panel keeps the exact instant, even one already
            // past.
            panels.append({.instant = instant.toUTC(),
                .title = content.title,
                .subtitle = content.body,
                .seconds = seconds,
                .reminderId = content.userInfo.value(QStringLiteral("id")).toString()});
        }
    }
};

PresentationOptions ForegroundPresenter::willPresent(const AlertMessage &) const
{
    // Every message is presented with sound, in the list and as a banner, whatever its content.
    return {PresentationOption::sound, PresentationOption::list, PresentationOption::banner};
}

Notifications::Notifications(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_center(m_setup.center)
    , m_panels(panelQueueSetup(m_setup))
    , m_snoozes(besideQueue(m_setup, m_setup.snoozeStateFile, QStringLiteral("snoozes.json")))
    , m_wake(m_setup.wakeBus())
{
    // After a wake, both queues measure the wall clock again.
    connect(&m_wake, &WakeMonitor::woke, this, &Notifications::recheckTimers);
    connect(&m_panels, &PanelAlertQueue::due, this, &Notifications::panelDue);
    connect(&m_center.actions(), &NotificationActions::invoked, this, &Notifications::alertAction);
    connect(&m_center, &NotificationCenter::settled, this,
        [this](const NotificationRequest &request, bool inTime) {
            settle(request.content.userInfo.value(QStringLiteral("id")).toString(),
                request.content.title, request.fireDate, inTime);
        });
    connect(
        &m_panels, &PanelAlertQueue::settled, this, [this](const PanelAlert &alert, bool inTime) {
            settle(alert.reminderId, alert.title, alert.instant, inTime);
        });
}

Notifications::~Notifications() = default;

Notifications &Notifications::shared()
{
    // Never destroyed: it must outlive every window and task, and the process ends without
    // tearing anything down (the centre saves its queue when the application quits).
    static Notifications *const instance = new Notifications;
    return *instance;
}

void Notifications::settle(
    const QString &reminderId, const QString &title, const QDateTime &instant, bool inTime)
{
    if (reminderId.isEmpty())
        return; // the test notification, or a panel saved by an earlier version
    // Shown and missed alerts both settle their snooze entry; only late ones are added to
    // m_missed.
    m_snoozes.settle(reminderId, instant);
    if (!inTime)
        m_missed.add({.reminderId = reminderId, .title = title, .instant = instant});
}

bool Notifications::boolSetting(const QString &key, bool fallback) const
{
    return m_setup.defaults().boolValue(key).value_or(fallback);
}

bool Notifications::enabled() const
{
    return boolSetting(kEnabled, true);
}

bool Notifications::sound() const
{
    return boolSetting(kSound, true);
}

bool Notifications::panel() const
{
    return boolSetting(kPanel, true);
}

int Notifications::panelSeconds() const
{
    const qint64 seconds = m_setup.defaults()
                               .integerValue(kPanelSeconds)
                               .value_or(AlertSettings::defaultPanelSeconds);
    // Clamped so that an oversized stored value cannot wrap around when narrowed to int.
    return int(std::clamp<qint64>(
        seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Notifications::setAuthorized(bool authorized)
{
    if (m_authorized == authorized)
        return;
    m_authorized = authorized;
    // Losing authorisation forgets the capabilities, so the next successful check asks for them
    // again.
    if (!authorized) {
        // The next server to answer may be another one.
        m_capabilitiesAsked = false;
        m_center.actions().setSupported(false);
    }
    Q_EMIT authorizedChanged(authorized);
}

QCoro::Task<> Notifications::requestAuthorization()
{
    // The presenter is installed before the server is asked, so it applies to everything shown
    // afterwards.
    m_center.display().setDelegate(&m_presenter);
    return requestAuthorizationTask(this, m_center.server());
}

QCoro::Task<> Notifications::requestAuthorizationTask(
    QPointer<Notifications> self, NotificationServer server)
{
    const Expected<void, NotificationServerProblem> answer = co_await server.checkServer();
    // The object may be destroyed while the call is pending, so the QPointer is checked after
    // every suspension.
    if (!self)
        co_return;
    if (!answer)
        self->logServerProblem(answer.error());
    self->setAuthorized(answer.hasValue());
    co_await learnCapabilities(self, std::move(server));
}

QCoro::Task<> Notifications::learnCapabilities(
    QPointer<Notifications> self, NotificationServer server)
{
    // m_capabilitiesAsked is set before the await, so overlapping refreshes ask at most once per
    // authorisation.
    if (!self || !self->m_authorized || self->m_capabilitiesAsked)
        co_return;
    self->m_capabilitiesAsked = true;
    const QStringList capabilities = co_await server.capabilities();
    // Authorisation may have been lost while waiting, and setAuthorized(false) has then already
    // cleared support.
    if (self && self->m_authorized)
        self->m_center.actions().setSupported(capabilities.contains(QStringLiteral("actions")));
}

void Notifications::logServerProblem(const NotificationServerProblem &problem) const
{
    // Many desktops (and every headless session) run no notification server; that is no fault.
    if (problem.kind == NotificationServerProblem::Kind::noServer) {
        qCInfo(lcNotify).noquote()
            << (panel() ? QStringLiteral("没有桌面通知服务，提醒只用浮动面板显示")
                        : QStringLiteral("没有桌面通知服务，浮动面板也已关闭，提醒不会弹出"));
        return;
    }
    qCWarning(lcNotify).noquote() << QStringLiteral("申请通知权限失败：") + problem.message;
}

QCoro::Task<> Notifications::refreshAuthorization()
{
    return refreshAuthorizationTask(this, m_center.server());
}

QCoro::Task<> Notifications::refreshAuthorizationTask(
    QPointer<Notifications> self, NotificationServer server)
{
    const bool authorized = co_await server.isAuthorized();
    if (!self)
        co_return;
    self->setAuthorized(authorized);
    co_await learnCapabilities(self, std::move(server));
}

QCoro::Task<> Notifications::reschedule(QList<Reminder> items)
{
    // Each call takes a new generation number, so only the latest reschedule applies its result.
    return rescheduleTask(this, m_center.server(), ++m_generation, std::move(items));
}

QCoro::Task<> Notifications::rescheduleTask(QPointer<Notifications> self, NotificationServer server,
    quint64 generation, QList<Reminder> items)
{
    // Refreshed first, so the batch knows whether to build notification requests at all.
    co_await refreshAuthorizationTask(self, std::move(server));
    // A later reschedule started meanwhile: it replaces everything itself.
    if (!self || generation != self->m_generation)
        co_return;
    self->scheduleFor(items);
}

void Notifications::scheduleFor(const QList<Reminder> &items)
{
    const QDateTime now = Clock::currentDateTimeUtc();
    // What fell due meanwhile is shown or missed before the new schedule replaces it.
    m_center.settleDue();
    m_panels.settleDue();
    // The snoozes that keepFor returns are recorded as missed.
    for (const SnoozedAlert &late : m_snoozes.keepFor(items, now, m_setup.center.lateLimit))
        m_missed.add({.reminderId = late.reminderId, .title = late.title, .instant = late.instant});
    if (!enabled()) {
        // An empty schedule clears both queues while snooze entries stay in m_snoozes.
        schedule({}, {}, now);
        return;
    }
    const QList<DueAlert> list = dueList(items, now, now.addSecs(horizonSeconds), maximumAlerts);
    schedule(list, m_snoozes.entries(), now);
    qCInfo(lcNotify).noquote() << QStringLiteral("已排 %1 条本地通知").arg(list.size());
}

Notifications::Batch Notifications::batchAt(const QDateTime &now) const
{
    return {.authorized = m_authorized,
        .withSound = sound(),
        .withPanel = panel(),
        .seconds = panelSeconds(),
        .now = now};
}

void Notifications::schedule(
    const QList<DueAlert> &list, const QList<SnoozedAlert> &snoozes, const QDateTime &now)
{
    Batch batch = batchAt(now);
    for (const DueAlert &alert : list) {
        // Both loops use the same batch, so reminders and snoozes replace the queues in a single
        // step.
        batch.add(identifier(alert), batch.content(alert), alert.instant);
    }
    for (const SnoozedAlert &alert : snoozes)
        batch.add(snoozeIdentifier(alert.reminderId), batch.content(alert), alert.instant);
    m_center.replacePendingNotificationRequests(std::move(batch.requests));
    m_panels.replace(batch.panels);
}

void Notifications::snooze(const Reminder &reminder, int minutes)
{
    const QDateTime now = Clock::currentDateTimeUtc();
    // A zero or negative count becomes one minute, so the snooze always lies in the future.
    minutes = std::max(minutes, 1);
    const QDateTime instant = now.addSecs(qint64(minutes) * 60);
    const SnoozedAlert alert {.reminderId = reminder.id,
        .fingerprint = SnoozeList::fingerprint(reminder),
        .instant = instant,
        .title = shortened(reminder.title, titleLimit),
        .body = body({reminder, instant})};
    // Read before m_snoozes.add, while the instant of any earlier snooze for this reminder is
    // still there.
    const std::optional<QDateTime> earlier = snoozedInstant(reminder.id);
    m_snoozes.add(alert);

    Batch batch = batchAt(now);
    batch.add(snoozeIdentifier(alert.reminderId), batch.content(alert), alert.instant);
    // batch.requests is empty when no server answered, and then nothing reaches the centre.
    for (NotificationRequest &request : batch.requests)
        m_center.add(std::move(request)); // in place of the earlier snooze's
    QList<PanelAlert> panels = m_panels.pending();
    // Only the panel of the previous snooze is dropped: it must match both the reminder and the
    // exact earlier instant.
    panels.removeIf([&](const PanelAlert &waiting) {
        return earlier && waiting.reminderId == reminder.id && waiting.instant == *earlier;
    });
    // The other pending panels stay as they were, and the new snooze's panel is appended.
    m_panels.replace(panels + batch.panels);
    qCInfo(lcNotify).noquote() << QStringLiteral("%1 分钟后再提醒").arg(minutes);
}

std::optional<QDateTime> Notifications::snoozedInstant(const QString &reminderId) const
{
    for (const SnoozedAlert &entry : m_snoozes.entries()) {
        if (entry.reminderId == reminderId)
            return entry.instant;
    }
    return std::nullopt;
}

QCoro::Task<> Notifications::sendTestNotification()
{
    return sendTestNotificationTask(this, m_center.server());
}

QCoro::Task<> Notifications::sendTestNotificationTask(
    QPointer<Notifications> self, NotificationServer server)
{
    co_await refreshAuthorizationTask(self, std::move(server));
    if (self)
        self->queueTestNotification();
}

void Notifications::queueTestNotification()
{
    if (!m_authorized) {
        qCWarning(lcNotify).noquote()
            << QStringLiteral("没有通知权限，去「系统设置 → 通知 → 嘟卡提醒」打开");
        return;
    }
    const bool withSound = sound();
    // soundRequested is emitted only when the panel is on; the test notification keeps its own
    // sound flag either way.
    if (withSound && panel())
        Q_EMIT soundRequested();
    m_center.add({
        .identifier
        = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        .content = {.title = QStringLiteral("嘟卡提醒"),
            .body = QStringLiteral("这是一条测试通知，说明系统通知能正常弹出"),
            .sound = withSound,
            .timeSensitive = true},
        .fireDate = Clock::currentDateTimeUtc().addSecs(testDelaySeconds),
    });
}

QString Notifications::hm(const QDateTime &instant)
{
    // Formatted in BJ::timeZone() rather than the machine's zone, so identifiers and bodies do not
    // change with the local zone.
    return instant.toTimeZone(BJ::timeZone()).toString(QStringLiteral("HH:mm"));
}

QString Notifications::identifier(const DueAlert &alert)
{
    const QString base = QStringLiteral("reminder-") + alert.reminder.id;
    // A single-time reminder gets reminder-<id>. A health reminder with times 08:00 and 12:00 gets
    // reminder-<id>@08:00 and reminder-<id>@12:00, so each time is its own request.
    if (timesOfDay(alert.reminder) == QStringList {alert.reminder.time})
        return base;
    return base + u'@' + hm(alert.instant);
}

QString Notifications::body(const DueAlert &alert)
{
    const QString time = hm(alert.instant);
    // Without a type the body is just the time, for example "08:00".
    if (!alert.reminder.type)
        return time;
    return label(*alert.reminder.type) + QStringLiteral(" · ") + time;
}

QList<DueAlert> Notifications::dueList(
    const QList<Reminder> &items, const QDateTime &now, const QDateTime &horizon, int limit)
{
    QList<DueAlert> list;
    for (const Reminder &reminder : items) {
        if (reminder.status == QStringLiteral("completed"))
            continue;
        const std::optional<DayKey> day = reminder.dueDay();
        if (!day)
            continue;
        QList<QDateTime> instants; // a time listed twice alerts once
        for (const QString &time : timesOfDay(reminder)) {
            const std::optional<QDateTime> instant = BJ::moment(*day, time);
            // Only instants after now and no later than the horizon are kept. An invalid time
            // yields no instant and is skipped.
            if (!instant || *instant <= now || *instant > horizon || instants.contains(*instant))
                continue;
            instants.append(*instant);
            list.append({reminder, *instant});
        }
    }
    // The stable sort keeps the input order for equal instants, so truncation to the limit is
    // deterministic.
    std::stable_sort(list.begin(), list.end(),
        [](const DueAlert &a, const DueAlert &b) { return a.instant < b.instant; });
    // A negative limit counts as zero and empties the list.
    if (list.size() > std::max(limit, 0))
        list.resize(std::max(limit, 0));
    return list;
}

void Notifications::recheckTimers()
{
    // Both queues are rechecked, since either may have missed its instant during sleep.
    m_center.recheck();
    m_panels.recheck();
}

} // namespace tokala
