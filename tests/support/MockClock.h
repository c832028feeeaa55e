#pragma once

#include "util/Clock.h"
#include "util/Timer.h"

#include <QCoreApplication>

#include <algorithm>
#include <tuple>
#include <vector>

namespace tokala::test {

// A clock that stands still until the test moves it. Installing one replaces the program's
// clock for as long as the returned guard lives; timers (util/Timer.h) started while it is
// installed run on it.
//
// Two ways to move it:
// - `elapse` lets time pass: the wall clock and the monotonic clock move together, and every
//   timer falls due in order, each fired with the clocks standing at its deadline;
// - `set` and `advanceSeconds` move the wall clock alone, as a sleeping computer or a changed
//   system clock does: no timer sees any time pass.
class MockClock final : public Clock
{
public:
    explicit MockClock(QDateTime now)
        : m_now(std::move(now))
    { }
    ~MockClock() override
    {
        for (const Armed &armed : m_armed)
            release(*armed.timer);
    }
    Q_DISABLE_COPY_MOVE(MockClock)

    void set(QDateTime now) { m_now = std::move(now); }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }

    // Lets `duration` pass. Between two firings the event loop's posted events are delivered, so
    // coroutines woken by a timer go on (and may start new timers) before the next one is due.
    void elapse(std::chrono::milliseconds duration)
    {
        const std::chrono::milliseconds target = m_steady + duration;
        while (true) {
            const auto next = std::min_element(m_armed.begin(), m_armed.end());
            if (next == m_armed.end() || next->deadline > target)
                break;
            moveTo(next->deadline);
            Timer &timer = *next->timer;
            if (timer.isSingleShot())
                m_armed.erase(next);
            else
                *next = {m_steady + timer.interval(), m_sequence++, &timer};
            fire(timer);
            deliverPostedEvents();
        }
        moveTo(target);
        deliverPostedEvents();
    }

    // How many timers are waiting on this clock.
    [[nodiscard]] int armedTimerCount() const { return int(m_armed.size()); }

    class [[nodiscard]] Guard final
    {
    public:
        explicit Guard(MockClock *clock)
            : m_clock(clock)
        { }
        ~Guard() { Clock::setInstance(nullptr); }
        Q_DISABLE_COPY_MOVE(Guard)
        MockClock *operator->() const { return m_clock; }

    private:
        MockClock *m_clock;
    };

    // Installs a mock clock standing at `now`.
    static Guard install(QDateTime now)
    {
        auto clock = std::make_unique<MockClock>(std::move(now));
        auto *raw = clock.get();
        Clock::setInstance(std::move(clock));
        return Guard(raw);
    }

protected:
    QDateTime nowUtc() const override { return m_now.toUTC(); }
    std::chrono::milliseconds steadyTime() const override { return m_steady; }

    bool arm(Timer &timer, std::chrono::milliseconds interval) override
    {
        disarm(timer);
        m_armed.push_back({m_steady + interval, m_sequence++, &timer});
        return true;
    }
    void disarm(Timer &timer) override
    {
        std::erase_if(m_armed, [&](const Armed &armed) { return armed.timer == &timer; });
    }
    std::chrono::milliseconds remaining(const Timer &timer) const override
    {
        for (const Armed &armed : m_armed) {
            if (armed.timer == &timer)
                return armed.deadline - m_steady;
        }
        return std::chrono::milliseconds(-1);
    }

private:
    struct Armed {
        std::chrono::milliseconds deadline;
        quint64 sequence; // timers due at the same moment fire in the order they were started
        Timer *timer;
        bool operator<(const Armed &other) const
        {
            return std::tie(deadline, sequence) < std::tie(other.deadline, other.sequence);
        }
    };

    void moveTo(std::chrono::milliseconds steady)
    {
        m_now = m_now.addMSecs((steady - m_steady).count());
        m_steady = steady;
    }

    static void deliverPostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QDateTime m_now;
    // Any starting point will do: only differences between readings mean anything.
    std::chrono::milliseconds m_steady {std::chrono::hours(1)};
    std::vector<Armed> m_armed;
    quint64 m_sequence = 0;
};

} // namespace tokala::test
