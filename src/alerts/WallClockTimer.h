#pragma once

#include "util/Timer.h"

#include <QDateTime>
#include <QObject>

#include <chrono>

namespace tokala {

// A one-shot timer for a wall-clock instant (Clock::currentDateTimeUtc()).
//
// Qt's timers count on a monotonic clock, which stands still while the computer sleeps and
// ignores changes to the wall clock; one long countdown armed before a suspend would fire hours
// late. This timer never counts down more than `recheckPeriod` at a time: each time it wakes it
// compares the wall clock with the deadline again, and `recheck()` (called on wake from sleep)
// does so at once. It fires as soon as it sees the deadline reached, so the owner decides what a
// late firing means (see `lateness`).
class WallClockTimer final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultRecheckPeriod {std::chrono::minutes(1)};

    explicit WallClockTimer(
        std::chrono::milliseconds recheckPeriod = defaultRecheckPeriod, QObject *parent = nullptr);
    ~WallClockTimer() override;
    Q_DISABLE_COPY_MOVE(WallClockTimer)

    // Arms the timer for `deadline`, replacing any earlier one. A deadline already passed fires
    // from the event loop, never from inside this call.
    void start(const QDateTime &deadline);
    void stop();

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] const QDateTime &deadline() const { return m_deadline; }
    // How long after the deadline the wall clock stands now (negative before it).
    [[nodiscard]] std::chrono::milliseconds lateness() const;

public Q_SLOTS:
    // Measures the wall clock again and re-arms; fires (from the event loop) when the deadline
    // has passed.
    void recheck();

Q_SIGNALS:
    void fired();

private:
    void handleTimeout();

    std::chrono::milliseconds m_recheckPeriod;
    Timer m_timer;
    QDateTime m_deadline;
    bool m_active = false;
};

} // namespace tokala
