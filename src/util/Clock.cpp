/*
 * Routes every time reading and timer through one Clock: the replacement given to setInstance when
 * there is one, else a function-local system clock. The base class reads Qt's UTC time and
 * std::chrono::steady_clock, and its timer hooks decline, so each Timer falls back to Qt's own
 * timer.
 */
#include "util/Clock.h"

#include "util/Timer.h"

namespace tokala {
namespace {
std::unique_ptr<Clock> &installedClock()
{
    static std::unique_ptr<Clock> clock;
    return clock;
}
} // namespace

QDateTime Clock::currentDateTimeUtc()
{
    return instance().nowUtc();
}

QDateTime Clock::currentDateTime()
{
    return instance().nowUtc().toLocalTime();
}

std::chrono::milliseconds Clock::steadyNow()
{
    return instance().steadyTime();
}

QDateTime Clock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds Clock::steadyTime() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool Clock::arm(Timer & /*timer*/, std::chrono::milliseconds /*interval*/)
{
    return false;
}

void Clock::disarm(Timer & /*timer*/) { }

std::chrono::milliseconds Clock::remaining(const Timer & /*timer*/) const
{
    return std::chrono::milliseconds(-1);
}

void Clock::fire(Timer &timer)
{
    timer.fire();
}

void Clock::release(Timer &timer)
{
    timer.m_drivingClock = nullptr;
}

void Clock::setInstance(std::unique_ptr<Clock> clock)
{
    // Replacing the installed clock destroys the previous one; a nullptr leaves instance()
    // returning the system clock.
    installedClock() = std::move(clock);
}

Clock &Clock::instance()
{
    static Clock systemClock;
    auto &installed = installedClock();
    return installed ? *installed : systemClock;
}

} // namespace tokala
