/*
 * Schedules notification requests by wall-clock instant, on top of a server that can only show a
 * notification at once. m_pending holds the queue: it is loaded from m_file at construction and
 * written back through save after changes. arm points m_timer at the earliest fireDate, or stops
 * it when the queue is empty. When the timer fires, fireDue takes out every request whose instant
 * has passed, shows those within lateLimit through m_display, emits settled for each and rearms.
 * m_server and m_actions are declared before m_display, which is built with references to both.
 */
#include "alerts/NotificationCenter.h"

#include "util/Clock.h"
#include "util/Logging.h"

#include <algorithm>
#include <cstdlib>

namespace tokala {
namespace {

AlertMessage message(const NotificationContent &content)
{
    // The reminder id is read from userInfo's "id". A test notification has none, so its message
    // carries an empty reminderId.
    return {.title = content.title,
        .body = content.body,
        .sound = content.sound,
        .timeSensitive = content.timeSensitive,
        .reminderId = content.userInfo.value(QStringLiteral("id")).toString()};
}

} // namespace

NotificationCenter::NotificationCenter(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_server(m_setup.bus(), m_setup.serverTimeout,
          {.iconName = m_setup.iconName, .desktopEntry = m_setup.desktopEntry})
    , m_actions(m_setup.bus())
    , m_display(m_server,
          {.soundFile = m_setup.soundFile,
              .isFrontmost = m_setup.isFrontmost,
              .actions = &m_actions})
    , m_file(m_setup.stateFile)
    , m_pending(m_file.load())
    , m_timer(m_setup.recheckPeriod)
{
    connect(&m_timer, &WallClockTimer::fired, this, &NotificationCenter::fireDue);
    // Starts timing the loaded queue straight away, so requests restored from the file fire
    // without waiting for a first add.
    arm();
}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::add(NotificationRequest request)
{
    // Instants are kept in UTC, so comparisons, the saved file and equality checks do not depend
    // on the time zone the caller used.
    request.fireDate = request.fireDate.toUTC();
    // Replacing by identifier keeps identifiers unique. The new request goes to the end, so the
    // queue's order follows the latest add.
    m_pending.removeIf([&](const NotificationRequest &pending) {
        return pending.identifier == request.identifier;
    });
    m_pending.append(std::move(request));
    save();
    arm();
}

void NotificationCenter::replacePendingNotificationRequests(QList<NotificationRequest> requests)
{
    QList<NotificationRequest> replacement;
    for (NotificationRequest &request : requests) {
        request.fireDate = request.fireDate.toUTC();
        // Compared against the old m_pending before deduplication, so an unchanged request keeps
        // the exact instant it was saved with.
        keepUnchangedInstant(request);
        // Within one batch the later duplicate wins. For example, A at 9:00, then B, then A at
        // 9:05 give the queue [B, A at 9:05].
        replacement.removeIf([&](const NotificationRequest &pending) {
            return pending.identifier == request.identifier;
        });
        replacement.append(std::move(request));
    }
    // Equal queues show the same notifications at the same instants, in the same order.
    const bool changed = m_pending != replacement;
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
    // Example: a pending request at 09:00:00.000 and an identical new one at 09:00:00.400 are 400
    // ms apart, under 1000. The new one takes 09:00:00.000, the queues compare equal and no save
    // happens.
    for (const NotificationRequest &pending : std::as_const(m_pending)) {
        if (pending.identifier == request.identifier && pending.content == request.content
            && std::abs(pending.fireDate.msecsTo(request.fireDate)) < jitterMs) {
            request.fireDate = pending.fireDate;
            return;
        }
    }
}

void NotificationCenter::removeAllPendingNotificationRequests()
{
    // Goes through the replace path, so an already empty queue is not rewritten and arm stops the
    // timer.
    replacePendingNotificationRequests({});
}

void NotificationCenter::arm()
{
    // The queue is not sorted, so the earliest request is searched for each time. On equal
    // instants, min_element returns the first one.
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
    // A request is due when its fireDate is at or before now. Later requests stay where they are,
    // in their order.
    m_pending.removeIf([&](const NotificationRequest &request) {
        if (request.fireDate > now)
            return false;
        due.append(request);
        return true;
    });
    // removeIf leaves due in queue order. The stable sort shows them oldest first, and equal
    // instants keep the order they were added in.
    std::stable_sort(due.begin(), due.end(),
        [](const auto &a, const auto &b) { return a.fireDate < b.fireDate; });
    // The queue is saved before anything is shown, so the file already lacks these requests when
    // settled handlers run.
    if (!due.isEmpty())
        save();
    qsizetype missed = 0;
    for (const NotificationRequest &request : std::as_const(due)) {
        // Lateness is now minus fireDate. With a lateLimit of 10 minutes, a 09:00 request handled
        // at 09:09:59 is shown; one handled at 09:10 counts as missed.
        const bool inTime
            = std::chrono::milliseconds(request.fireDate.msecsTo(now)) < m_setup.lateLimit;
        if (inTime)
            m_display.show(message(request.content));
        else
            ++missed;
        Q_EMIT settled(request, inTime);
    }
    if (missed > 0) {
        qCInfo(lcNotify).noquote()
            << QStringLiteral("%1 条通知已错过时间太久，不再弹出").arg(missed);
    }
    // Rearms for what remains; an empty queue stops the timer.
    arm();
}

} // namespace tokala
