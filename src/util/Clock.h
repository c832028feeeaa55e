#pragma once

#include <QDateTime>

#include <chrono>
#include <memory>

namespace tokala {

class Timer;

// The one source of time for the whole program: the wall clock ("now"), a monotonic clock for
// measuring how long something took, and the timers (util/Timer.h). Tests install a clock they
// move by hand (tests/support/MockClock.h); its timers fire when the test lets time pass, so that
// no test waits for real time.
class Clock
{
public:
    Clock() = default;
    virtual ~Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)

    // The current instant, in UTC.
    [[nodiscard]] static QDateTime currentDateTimeUtc();
    // The current instant in the device's own time zone.
    [[nodiscard]] static QDateTime currentDateTime();
    // A monotonic reading: it never jumps with the wall clock, and stands still while the
    // computer sleeps. Only differences between two readings mean anything.
    [[nodiscard]] static std::chrono::milliseconds steadyNow();

protected:
    [[nodiscard]] virtual QDateTime nowUtc() const;
    [[nodiscard]] virtual std::chrono::milliseconds steadyTime() const;

    // A clock that drives timers itself takes `timer` and returns true; it then fires it through
    // `fire` when its time has come. The system clock returns false: Qt's own timer runs.
    virtual bool arm(Timer &timer, std::chrono::milliseconds interval);
    virtual void disarm(Timer &timer);
    [[nodiscard]] virtual std::chrono::milliseconds remaining(const Timer &timer) const;
    static void fire(Timer &timer);
    // Tells a timer still armed on this clock that the clock is going away.
    static void release(Timer &timer);

    // Installs a replacement clock; nullptr restores the system clock.
    static void setInstance(std::unique_ptr<Clock> clock);

private:
    friend class Timer;
    [[nodiscard]] static Clock &instance();
};

} // namespace tokala
