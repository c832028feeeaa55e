#include "time/UnixTime.h"

#include "util/Clock.h"

#include <algorithm>
#include <cmath>

namespace tokala::UnixTime {
namespace {
// About 31 700 years: far beyond any real offset, far inside what a date holds.
constexpr double largestShiftMs = 1e15;
} // namespace

double now()
{
    return fromDateTime(Clock::currentDateTimeUtc());
}

double fromDateTime(const QDateTime &instant)
{
    return static_cast<double>(instant.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime shifted(const QDateTime &instant, double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    if (std::isnan(ms))
        return instant;
    return instant.addMSecs(static_cast<qint64>(std::clamp(ms, -largestShiftMs, largestShiftMs)));
}

} // namespace tokala::UnixTime
