/*
 * Runs each countdown either on the program's Clock, when that clock accepts it, or else on an
 * owned QTimer, and m_drivingClock records which one is counting. start() always stops first, so a
 * timer is never counting on both, and stop(), isActive() and remainingTime() ask whichever source
 * m_drivingClock points to.
 */
#include "util/Timer.h"

#include "util/Clock.h"

#include <algorithm>
#include <limits>

namespace tokala {
namespace {
// What one QTimer can wait (about 24 days).
constexpr std::chrono::milliseconds longestInterval {std::numeric_limits<int>::max()};
} // namespace

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    m_qtTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_qtTimer, &QTimer::timeout, this, &Timer::timeout);
}

Timer::~Timer()
{
    stop();
}

void Timer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    m_qtTimer.setSingleShot(singleShot);
}

void Timer::setInterval(std::chrono::milliseconds interval)
{
    // A negative interval becomes zero, which start() sends to Qt's timer for the next loop turn.
    // Anything above INT_MAX ms is capped at what one QTimer can hold.
    m_interval = std::clamp(interval, std::chrono::milliseconds::zero(), longestInterval);
}

void Timer::start(std::chrono::milliseconds interval)
{
    setInterval(interval);
    start();
}

void Timer::start()
{
    stop();
    Clock &clock = Clock::instance();
    // A zero interval never goes to the clock. A clock that refuses to arm leaves the countdown to
    // the QTimer below.
    if (m_interval > std::chrono::milliseconds::zero() && clock.arm(*this, m_interval)) {
        m_drivingClock = &clock;
        return;
    }
    m_qtTimer.start(m_interval);
}

void Timer::stop()
{
    if (m_drivingClock != nullptr) {
        m_drivingClock->disarm(*this);
        m_drivingClock = nullptr;
    }
    m_qtTimer.stop();
}

bool Timer::isActive() const
{
    return m_drivingClock != nullptr || m_qtTimer.isActive();
}

std::chrono::milliseconds Timer::remainingTime() const
{
    if (m_drivingClock != nullptr)
        return m_drivingClock->remaining(*this);
    return m_qtTimer.remainingTimeAsDuration();
}

void Timer::fire()
{
    // Cleared before emitting, so isActive() is already false in timeout handlers and a later
    // stop() makes no call on the clock.
    if (m_singleShot)
        m_drivingClock = nullptr;
    Q_EMIT timeout();
}

} // namespace tokala
