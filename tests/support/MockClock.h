#pragma once

#include "util/Clock.h"

namespace tokala::test {

// A clock that stands still until the test moves it. Installing one replaces the program's
// clock for as long as the returned guard lives.
class MockClock final : public Clock
{
public:
    explicit MockClock(QDateTime now)
        : m_now(std::move(now))
    { }

    void set(QDateTime now) { m_now = std::move(now); }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }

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

private:
    QDateTime m_now;
};

} // namespace tokala::test
