/*
 * Arms a single-shot Qt timer for no more than the recheck period at a time. Each timeout compares
 * the wall clock with the stored UTC deadline again, re-arming until the deadline is reached and
 * then emitting fired once. m_active gates both recheck and the timeout, so stop() or a firing
 * ends the chain.
 */
#include "alerts/WallClockTimer.h"

#include "util/Clock.h"

#include <algorithm>

namespace tokala {

WallClockTimer::WallClockTimer(std::chrono::milliseconds recheckPeriod, QObject *parent)
    : QObject(parent)
    , m_recheckPeriod(std::max(recheckPeriod, std::chrono::milliseconds(1)))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &Timer::timeout, this, &WallClockTimer::handleTimeout);
}

WallClockTimer::~WallClockTimer() = default;

void WallClockTimer::start(const QDateTime &deadline)
{
    m_deadline = deadline.toUTC();
    m_active = true;
    recheck();
}

void WallClockTimer::stop()
{
    m_active = false;
    m_timer.stop();
}

std::chrono::milliseconds WallClockTimer::lateness() const
{
    return std::chrono::milliseconds(m_deadline.msecsTo(Clock::currentDateTimeUtc()));
}

void WallClockTimer::recheck()
{
    if (!m_active)
        return;
    const std::chrono::milliseconds remaining = -lateness();
    // For example, 90 s left with a one-minute period arms 60 s, while a deadline already passed
    // arms 0 ms.
    m_timer.start(std::clamp(remaining, std::chrono::milliseconds(0), m_recheckPeriod));
}

void WallClockTimer::handleTimeout()
{
    if (!m_active)
        return;
    if (lateness() < std::chrono::milliseconds(0)) {
        recheck();
        return;
    }
    m_active = false;
    Q_EMIT fired();
}

} // namespace tokala
