#pragma once

#include "util/Clock.h"

#include <chrono>
#include <optional>

namespace tokala {

// Measures how long has passed since `start`, on the clock's monotonic reading.
class Stopwatch final
{
public:
    void start() { m_started = Clock::steadyNow(); }
    void invalidate() { m_started.reset(); }
    [[nodiscard]] bool isValid() const { return m_started.has_value(); }
    // Time since `start`; zero when never started.
    [[nodiscard]] std::chrono::milliseconds elapsed() const
    {
        return m_started ? Clock::steadyNow() - *m_started : std::chrono::milliseconds::zero();
    }

private:
    std::optional<std::chrono::milliseconds> m_started;
};

} // namespace tokala
