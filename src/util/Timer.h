#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace tokala {

class Clock;

// A timer that counts on the program's clock (util/Clock.h). With the system clock it is a
// QTimer; with a test's clock it fires when the test lets time pass. A zero interval means "on
// the next turn of the event loop" and always runs on Qt's timer.
class Timer final : public QObject
{
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;
    Q_DISABLE_COPY_MOVE(Timer)

    void setSingleShot(bool singleShot);
    [[nodiscard]] bool isSingleShot() const { return m_singleShot; }
    void setInterval(std::chrono::milliseconds interval);
    [[nodiscard]] std::chrono::milliseconds interval() const { return m_interval; }
    void setTimerType(Qt::TimerType type) { m_qtTimer.setTimerType(type); }

    // (Re)starts the countdown from now.
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();

    [[nodiscard]] bool isActive() const;
    // What is left of the countdown; -1 ms when the timer is not running.
    [[nodiscard]] std::chrono::milliseconds remainingTime() const;

    // Calls `action` once after `delay`, unless `context` is destroyed first.
    template <typename Action>
    static void singleShot(std::chrono::milliseconds delay, QObject *context, Action action)
    {
        auto *timer = new Timer(context);
        timer->setSingleShot(true);
        connect(timer, &Timer::timeout, context, [timer, action = std::move(action)]() mutable {
            timer->deleteLater();
            action();
        });
        timer->start(delay);
    }

Q_SIGNALS:
    void timeout();

private:
    friend class Clock;
    // Called by the clock that drives this timer when its time has come.
    void fire();

    QTimer m_qtTimer;
    Clock *m_drivingClock = nullptr; // the test's clock this timer is armed on, if any
    std::chrono::milliseconds m_interval {0};
    bool m_singleShot = false;
};

} // namespace tokala
