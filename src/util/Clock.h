#pragma once

#include <QDateTime>

#include <memory>

namespace tokala {

// The one source of "now" for the whole program. Tests replace it with a clock they set by hand
// (tests/support/MockClock.h), so that no test waits for real time to pass.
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

protected:
    [[nodiscard]] virtual QDateTime nowUtc() const;

    // Installs a replacement clock; nullptr restores the system clock.
    static void setInstance(std::unique_ptr<Clock> clock);

private:
    [[nodiscard]] static const Clock &instance();
};

} // namespace tokala
