#include "util/Clock.h"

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

QDateTime Clock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

void Clock::setInstance(std::unique_ptr<Clock> clock)
{
    installedClock() = std::move(clock);
}

const Clock &Clock::instance()
{
    static const Clock systemClock;
    const auto &installed = installedClock();
    return installed ? *installed : systemClock;
}

} // namespace tokala
