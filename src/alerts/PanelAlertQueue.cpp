/*
 * Keeps floating alert panels waiting for their instants, each armed on its own WallClockTimer,
 * and writes the armed list to the state file whenever it changes so the constructor can arm them
 * again after a restart. `replace` swaps the whole set, while `fired` takes one entry out, saves,
 * and then emits `settled` and, only when the panel is less than `lateLimit` late, `due`.
 * `settleDue` runs `fired` early for panels already past, and `recheck` passes a wake-up on to
 * every timer.
 */
#include "alerts/PanelAlertQueue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tokala {
namespace {

// An entry of the saved panels.
namespace Keys {
// Keys of one saved entry; `reminderId` is written only when it is not empty, and reads back as
// empty when it is absent.
const QString instant = QStringLiteral("instant");
const QString title = QStringLiteral("title");
const QString subtitle = QStringLiteral("subtitle");
const QString seconds = QStringLiteral("seconds");
const QString reminderId = QStringLiteral("reminderId");
} // namespace Keys

QJsonObject toJson(const PanelAlert &alert)
{
    // The instant is written as UTC ISO text with milliseconds, which `fromJson` reads back to the
    // same moment, so a reload compares equal in `replace`.
    QJsonObject object {
        {Keys::instant, alert.instant.toUTC().toString(Qt::ISODateWithMs)},
        {Keys::title, alert.title},
        {Keys::subtitle, alert.subtitle},
        {Keys::seconds, alert.seconds},
    };
    if (!alert.reminderId.isEmpty())
        object.insert(Keys::reminderId, alert.reminderId);
    return object;
}

// Nothing for an entry without a readable instant.
std::optional<PanelAlert> fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QDateTime instant
        = QDateTime::fromString(object.value(Keys::instant).toString(), Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    // A missing or non-number value reads as 0, and NaN or infinity also gives 0. Other values are
    // clamped and truncated: -5 becomes 0, 20.7 becomes 20, and 1e12 becomes 2147483647.
    const double seconds = object.value(Keys::seconds).toDouble();
    return PanelAlert {
        .instant = instant.toUTC(),
        .title = object.value(Keys::title).toString(),
        .subtitle = object.value(Keys::subtitle).toString(),
        .seconds = std::isfinite(seconds)
            ? int(std::clamp(seconds, 0.0, double(std::numeric_limits<int>::max())))
            : 0,
        .reminderId = object.value(Keys::reminderId).toString(),
    };
}

} // namespace

PanelAlertQueue::PanelAlertQueue(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_stateFile(m_setup.stateFile, QStringLiteral("panels"), QStringLiteral("待开提醒面板记录"))
{
    load();
}

PanelAlertQueue::~PanelAlertQueue()
{
    disarmAll();
}

void PanelAlertQueue::replace(const QList<PanelAlert> &alerts)
{
    // Most refreshes bring the same panels again: nothing to re-arm, nothing to write.
    if (alerts == pending())
        return;
    // Old timers go before the new ones are armed, and the file is written only once the whole new
    // list is armed.
    disarmAll();
    for (const PanelAlert &alert : alerts)
        arm(alert);
    save();
}

QList<PanelAlert> PanelAlertQueue::pending() const
{
    QList<PanelAlert> alerts;
    for (const Armed &armed : m_armed)
        alerts.append(armed.alert);
    return alerts;
}

void PanelAlertQueue::recheck()
{
    // An entry whose timer object is already gone has a null QPointer and is skipped.
    for (const Armed &armed : std::as_const(m_armed)) {
        if (armed.timer)
            armed.timer->recheck();
    }
}

void PanelAlertQueue::settleDue()
{
    // Collected first because `fired` erases from `m_armed`, which would break a loop over it. A
    // lateness of zero or more means the instant has come; `fired` then decides between shown and
    // missed.
    QList<WallClockTimer *> passed;
    for (const Armed &armed : std::as_const(m_armed)) {
        if (armed.timer && armed.timer->isActive()
            && armed.timer->lateness() >= std::chrono::milliseconds(0))
            passed.append(armed.timer);
    }
    for (WallClockTimer *timer : std::as_const(passed))
        fired(timer);
}

void PanelAlertQueue::load()
{
    for (const QJsonValue &entry : m_stateFile.load()) {
        // Stops once `restoredLimit` panels are armed. Entries without a readable instant are
        // skipped and do not count towards the limit.
        if (m_armed.size() == restoredLimit)
            break;
        if (const std::optional<PanelAlert> alert = fromJson(entry))
            arm(*alert);
    }
}

void PanelAlertQueue::save() const
{
    QJsonArray panels;
    for (const Armed &armed : m_armed)
        panels.append(toJson(armed.alert));
    m_stateFile.save(panels);
}

void PanelAlertQueue::arm(const PanelAlert &alert)
{
    // The timer is a child of the queue; the lambda captures it so `fired` can find the matching
    // entry.
    auto *timer = new WallClockTimer(m_setup.recheckPeriod, this);
    connect(timer, &WallClockTimer::fired, this, [this, timer] { fired(timer); });
    timer->start(alert.instant);
    m_armed.append({alert, timer});
}

void PanelAlertQueue::disarmAll()
{
    for (const Armed &armed : std::as_const(m_armed)) {
        if (!armed.timer)
            continue;
        armed.timer->stop();
        // Possibly the timer whose signal is being handled right now.
        armed.timer->deleteLater();
    }
    m_armed.clear();
}

void PanelAlertQueue::fired(WallClockTimer *timer)
{
    // A timer no longer in the list, for instance one already taken out by `settleDue` or
    // `replace`, returns here, so no panel is settled twice.
    const auto entry = std::find_if(m_armed.cbegin(), m_armed.cend(),
        [timer](const Armed &armed) { return armed.timer == timer; });
    if (entry == m_armed.cend())
        return;
    const PanelAlert alert = entry->alert;
    // Lateness is measured before the timer is stopped. With a 10-minute limit, 9 minutes late
    // opens the panel, while 12 minutes late only emits `settled` with `inTime` false.
    const bool inTime = timer->lateness() < m_setup.lateLimit;
    m_armed.erase(entry);
    timer->stop();
    timer->deleteLater();
    // Written before the panel opens: a program that ends now does not open it again.
    save();
    Q_EMIT settled(alert, inTime);
    if (inTime)
        Q_EMIT due(alert.title, alert.subtitle, alert.seconds, alert.reminderId);
}

} // namespace tokala
