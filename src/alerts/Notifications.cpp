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

namespace tokala {
namespace {

NotificationContent reminderContent(const DueAlert &alert, bool withSound)
{
    const QString title = shortened(alert.reminder.title, Notifications::titleLimit);
    return {
        .title = title,
        .body = Notifications::body(alert),
        .sound = withSound,
        .timeSensitive = true,
        .userInfo = {{QStringLiteral("id"), alert.reminder.id}, {QStringLiteral("title"), title}},
    };
}

PanelAlertQueue::Setup panelQueueSetup(const NotificationsSetup &setup)
{
    QString stateFile = setup.panelStateFile;
    if (stateFile.isEmpty()) {
        stateFile = QFileInfo(setup.center.stateFile).absolutePath()
            + QStringLiteral("/panel-alerts.json");
    }
    return {.stateFile = stateFile,
        .recheckPeriod = setup.center.recheckPeriod,
        .lateLimit = setup.center.lateLimit};
}

} // namespace

PresentationOptions ForegroundPresenter::willPresent(const AlertMessage &) const
{
    return {PresentationOption::sound, PresentationOption::list, PresentationOption::banner};
}

Notifications::Notifications(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_center(m_setup.center)
    , m_panels(panelQueueSetup(m_setup))
    , m_wake(m_setup.wakeBus())
{
    connect(&m_wake, &WakeMonitor::woke, this, &Notifications::recheckTimers);
    connect(&m_panels, &PanelAlertQueue::due, this, &Notifications::panelDue);
}

Notifications::~Notifications() = default;

Notifications &Notifications::shared()
{
    // Never destroyed: it must outlive every window and task, and the process ends without
    // tearing anything down (the centre saves its queue when the application quits).
    static Notifications *const instance = new Notifications;
    return *instance;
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
    return int(std::clamp<qint64>(
        seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Notifications::setAuthorized(bool authorized)
{
    if (m_authorized == authorized)
        return;
    m_authorized = authorized;
    Q_EMIT authorizedChanged(authorized);
}

QCoro::Task<> Notifications::requestAuthorization()
{
    m_center.display().setDelegate(&m_presenter);
    return requestAuthorizationTask(this, m_center.server());
}

QCoro::Task<> Notifications::requestAuthorizationTask(
    QPointer<Notifications> self, NotificationServer server)
{
    const Expected<void, NotificationServerProblem> answer = co_await server.checkServer();
    if (!self)
        co_return;
    if (!answer)
        self->logServerProblem(answer.error());
    self->setAuthorized(answer.hasValue());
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
    if (self)
        self->setAuthorized(authorized);
}

QCoro::Task<> Notifications::reschedule(QList<Reminder> items)
{
    return rescheduleTask(this, m_center.server(), ++m_generation, std::move(items));
}

QCoro::Task<> Notifications::rescheduleTask(QPointer<Notifications> self, NotificationServer server,
    quint64 generation, QList<Reminder> items)
{
    co_await refreshAuthorizationTask(self, std::move(server));
    // A later reschedule started meanwhile: it replaces everything itself.
    if (!self || generation != self->m_generation)
        co_return;
    self->scheduleFor(items);
}

void Notifications::scheduleFor(const QList<Reminder> &items)
{
    const QDateTime now = Clock::currentDateTimeUtc();
    if (!enabled()) {
        schedule({}, now);
        return;
    }
    const QList<DueAlert> list = dueList(items, now, now.addSecs(horizonSeconds), maximumAlerts);
    schedule(list, now);
    qCInfo(lcNotify).noquote() << QStringLiteral("已排 %1 条本地通知").arg(list.size());
}

void Notifications::schedule(const QList<DueAlert> &list, const QDateTime &now)
{
    const bool withSound = sound();
    const bool withPanel = panel();
    const int seconds = panelSeconds();
    QList<NotificationRequest> requests;
    QList<PanelAlert> panels;
    for (const DueAlert &alert : list) {
        // The panel plays the sound when it opens; the notification stays silent then.
        const NotificationContent content = reminderContent(alert, withSound && !withPanel);
        if (m_authorized) {
            // Never sooner than a second from now.
            const qint64 delayMs = std::max<qint64>(now.msecsTo(alert.instant), 1'000);
            requests.append({.identifier = QStringLiteral("reminder-") + alert.reminder.id,
                .content = content,
                .fireDate = now.addMSecs(delayMs)});
        }
        if (withPanel) {
            panels.append({.instant = alert.instant.toUTC(),
                .title = content.title,
                .subtitle = content.body,
                .seconds = seconds});
        }
    }
    m_center.replacePendingNotificationRequests(std::move(requests));
    m_panels.replace(panels);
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
    return instant.toTimeZone(BJ::timeZone()).toString(QStringLiteral("HH:mm"));
}

QString Notifications::body(const DueAlert &alert)
{
    const QString time = hm(alert.instant);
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
        const std::optional<QDateTime> instant = BJ::moment(*day, reminder.time);
        if (!instant || *instant <= now || *instant > horizon)
            continue;
        list.append({reminder, *instant});
    }
    std::stable_sort(list.begin(), list.end(),
        [](const DueAlert &a, const DueAlert &b) { return a.instant < b.instant; });
    if (list.size() > std::max(limit, 0))
        list.resize(std::max(limit, 0));
    return list;
}

void Notifications::recheckTimers()
{
    m_center.recheck();
    m_panels.recheck();
}

} // namespace tokala
