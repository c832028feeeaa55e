#include "alerts/NotificationCenter.h"

#include "platform/SafeFile.h"
#include "util/Clock.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace tokala {
namespace {

const QString serverService = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString serverInterface = QStringLiteral("org.freedesktop.Notifications");
// The freedesktop sound theme's name for an incoming message, used when the bundled sound cannot
// be handed over as a file.
const QString fallbackSoundName = QStringLiteral("message-new-instant");
const QString bundledSoundResource = QStringLiteral(":/sounds/duka.wav");

constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;
// An entry of the saved queue.
namespace Keys {
const QString identifier = QStringLiteral("identifier");
const QString title = QStringLiteral("title");
const QString body = QStringLiteral("body");
const QString sound = QStringLiteral("sound");
const QString timeSensitive = QStringLiteral("timeSensitive");
const QString userInfo = QStringLiteral("userInfo");
const QString timeInterval = QStringLiteral("timeInterval");
const QString fireDate = QStringLiteral("fireDate");
} // namespace Keys

QJsonObject toJson(const NotificationRequest &request)
{
    return {
        {Keys::identifier, request.identifier},
        {Keys::title, request.content.title},
        {Keys::body, request.content.body},
        {Keys::sound, request.content.sound},
        {Keys::timeSensitive, request.content.timeSensitive},
        {Keys::userInfo, request.content.userInfo},
        {Keys::timeInterval, request.timeInterval},
        {Keys::fireDate, request.fireDate.toUTC().toString(Qt::ISODateWithMs)},
    };
}

// Nothing for an entry without an identifier or a readable instant; the other fields fall back
// on their defaults.
std::optional<NotificationRequest> fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue identifier = object.value(Keys::identifier);
    const QDateTime fireDate
        = QDateTime::fromString(object.value(Keys::fireDate).toString(), Qt::ISODateWithMs);
    if (!identifier.isString() || identifier.toString().isEmpty() || !fireDate.isValid())
        return std::nullopt;
    NotificationRequest request;
    request.identifier = identifier.toString();
    request.content.title = object.value(Keys::title).toString();
    request.content.body = object.value(Keys::body).toString();
    request.content.sound = object.value(Keys::sound).toBool();
    request.content.timeSensitive = object.value(Keys::timeSensitive).toBool();
    request.content.userInfo = object.value(Keys::userInfo).toObject();
    request.timeInterval = object.value(Keys::timeInterval).toDouble();
    request.fireDate = fireDate.toUTC();
    return request;
}

QString xdgHome(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG directories must be absolute; a relative one is ignored.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallback;
}

// The bus's answer for a name that nobody owns and no service file can start.
NotificationServerProblem::Kind problemKind(const QDBusError &error)
{
    return error.type() == QDBusError::ServiceUnknown ? NotificationServerProblem::Kind::noServer
                                                      : NotificationServerProblem::Kind::other;
}

QCoro::Task<Expected<void, NotificationServerProblem>> askServer(
    QDBusConnection bus, std::chrono::milliseconds timeout)
{
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        co_return unexpected(NotificationServerProblem {NotificationServerProblem::Kind::other,
            reason.isEmpty() ? QStringLiteral("没有连接到 D-Bus 会话总线") : reason});
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        serverService, serverPath, serverInterface, QStringLiteral("GetServerInformation"));
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, int(timeout.count())));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        const QDBusError error = watcher.error();
        co_return unexpected(NotificationServerProblem {problemKind(error), error.message()});
    }
    co_return {};
}

} // namespace

QString NotificationCenterSetup::defaultStateFile()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral("/.local/state"))
        + QStringLiteral("/tokala/notifications.json");
}

QString NotificationCenterSetup::bundledSoundFile()
{
    QFile resource(bundledSoundResource);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sound = resource.readAll();
    const QString path
        = xdgHome("XDG_CACHE_HOME", QStringLiteral("/.cache")) + QStringLiteral("/tokala/duka.wav");
    const Expected<QByteArray, SafeFile::ReadProblem> existing = SafeFile::read(path, sound.size());
    if (existing && *existing == sound)
        return path;
    return SafeFile::write(path, sound).written ? path : QString();
}

bool NotificationCenterSetup::applicationIsFrontmost()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

NotificationCenter::NotificationCenter(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_bus(m_setup.bus())
    , m_stateFile(m_setup.stateFile, QStringLiteral("requests"), QStringLiteral("待发通知记录"))
    , m_timer(m_setup.recheckPeriod)
{
    connect(&m_timer, &WallClockTimer::fired, this, &NotificationCenter::fireDue);
    load();
    arm();
}

NotificationCenter::~NotificationCenter() = default;

QCoro::Task<bool> NotificationCenter::isAuthorized() const
{
    const Expected<void, NotificationServerProblem> answer
        = co_await askServer(m_bus, m_setup.serverTimeout);
    co_return answer.hasValue();
}

QCoro::Task<Expected<void, QString>> NotificationCenter::requestAuthorization() const
{
    const Expected<void, NotificationServerProblem> answer
        = co_await askServer(m_bus, m_setup.serverTimeout);
    if (!answer)
        co_return unexpected(answer.error().message);
    co_return {};
}

QCoro::Task<Expected<void, NotificationServerProblem>> NotificationCenter::checkServer() const
{
    return askServer(m_bus, m_setup.serverTimeout);
}

void NotificationCenter::add(NotificationRequest request)
{
    request.fireDate
        = Clock::currentDateTimeUtc().addMSecs(qRound64(request.timeInterval * 1000.0));
    m_pending.removeIf([&](const NotificationRequest &pending) {
        return pending.identifier == request.identifier;
    });
    m_pending.append(std::move(request));
    save();
    arm();
}

void NotificationCenter::replacePendingNotificationRequests(QList<NotificationRequest> requests)
{
    const QDateTime now = Clock::currentDateTimeUtc();
    QList<NotificationRequest> replacement;
    for (NotificationRequest &request : requests) {
        request.fireDate = now.addMSecs(qRound64(request.timeInterval * 1000.0));
        keepUnchangedInstant(request);
        replacement.removeIf([&](const NotificationRequest &pending) {
            return pending.identifier == request.identifier;
        });
        replacement.append(std::move(request));
    }
    const bool changed = !sameSchedule(m_pending, replacement);
    m_pending = std::move(replacement);
    // Most refreshes bring the same schedule again: the file is written only when it changed.
    if (changed)
        save();
    arm();
}

void NotificationCenter::keepUnchangedInstant(NotificationRequest &request) const
{
    // The same request again keeps its instant: the milliseconds between two readings of the
    // clock do not make a new schedule.
    constexpr qint64 jitterMs = 1'000;
    for (const NotificationRequest &pending : std::as_const(m_pending)) {
        if (pending.identifier == request.identifier && pending.content == request.content
            && std::abs(pending.fireDate.msecsTo(request.fireDate)) < jitterMs) {
            request.fireDate = pending.fireDate;
            return;
        }
    }
}

bool NotificationCenter::sameSchedule(
    const QList<NotificationRequest> &a, const QList<NotificationRequest> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto &x, const auto &y) {
        return x.identifier == y.identifier && x.content == y.content && x.fireDate == y.fireDate;
    });
}

void NotificationCenter::removeAllPendingNotificationRequests()
{
    replacePendingNotificationRequests({});
}

void NotificationCenter::load()
{
    for (const QJsonValue &entry : m_stateFile.load()) {
        if (m_pending.size() == restoredLimit)
            break;
        if (std::optional<NotificationRequest> request = fromJson(entry))
            m_pending.append(std::move(*request));
    }
}

void NotificationCenter::save() const
{
    QJsonArray requests;
    for (const NotificationRequest &request : std::as_const(m_pending))
        requests.append(toJson(request));
    m_stateFile.save(requests);
}

void NotificationCenter::arm()
{
    const auto earliest = std::min_element(m_pending.cbegin(), m_pending.cend(),
        [](const auto &a, const auto &b) { return a.fireDate < b.fireDate; });
    if (earliest == m_pending.cend())
        m_timer.stop();
    else
        m_timer.start(earliest->fireDate);
}

void NotificationCenter::fireDue()
{
    const QDateTime now = Clock::currentDateTimeUtc();
    QList<NotificationRequest> due;
    m_pending.removeIf([&](const NotificationRequest &request) {
        if (request.fireDate > now)
            return false;
        due.append(request);
        return true;
    });
    std::stable_sort(due.begin(), due.end(),
        [](const auto &a, const auto &b) { return a.fireDate < b.fireDate; });
    if (!due.isEmpty())
        save();
    qsizetype missed = 0;
    for (const NotificationRequest &request : std::as_const(due)) {
        if (std::chrono::milliseconds(request.fireDate.msecsTo(now)) < m_setup.lateLimit)
            present(request);
        else
            ++missed;
    }
    if (missed > 0) {
        qCInfo(lcNotify).noquote()
            << QStringLiteral("%1 条通知已错过时间太久，不再弹出").arg(missed);
    }
    arm();
}

PresentationOptions NotificationCenter::presentationOptions(
    const NotificationRequest &request) const
{
    const PresentationOptions everything {PresentationOption::sound, PresentationOption::list,
        PresentationOption::banner, PresentationOption::badge};
    if (!m_setup.isFrontmost())
        return everything;
    // While the program is in front it is the delegate's call; without one, nothing shows.
    return m_delegate ? m_delegate->willPresent(request) : PresentationOptions();
}

QVariantMap NotificationCenter::hints(
    const NotificationRequest &request, PresentationOptions options) const
{
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
        QVariant::fromValue(request.content.timeSensitive ? criticalUrgency : normalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), m_setup.desktopEntry);
    if (request.content.sound && options.testFlag(PresentationOption::sound)) {
        const QString file = m_setup.soundFile();
        if (file.isEmpty())
            hints.insert(QStringLiteral("sound-name"), fallbackSoundName);
        else
            hints.insert(QStringLiteral("sound-file"), file);
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    // Shown as a banner only: the server need not keep it in its list.
    if (!options.testFlag(PresentationOption::list))
        hints.insert(QStringLiteral("transient"), true);
    return hints;
}

void NotificationCenter::present(const NotificationRequest &request) const
{
    const PresentationOptions options = presentationOptions(request);
    if (!options.testAnyFlags({PresentationOption::banner, PresentationOption::list}))
        return;
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        serverService, serverPath, serverInterface, QStringLiteral("Notify"));
    call << appName.toString() << uint(0) << m_setup.iconName << request.content.title
         << request.content.body << QStringList() << hints(request, options) << int(-1);
    // Whether the server took it is not followed up: a notification that cannot be shown is
    // simply not shown.
    m_bus.asyncCall(call, int(m_setup.serverTimeout.count()));
}

} // namespace tokala
