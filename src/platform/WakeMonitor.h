#pragma once

#include <QDBusConnection>
#include <QObject>

namespace tokala {

// Tells when the computer has woken from sleep: logind's PrepareForSleep(false) on the system bus.
// Timers run on a monotonic clock that stands still while the computer sleeps, so anything due at
// a wall-clock instant re-arms itself on `woke`.
//
// Without a system bus (or without logind) nothing is ever signalled, and that is not an error.
class WakeMonitor final : public QObject
{
    Q_OBJECT

public:
    // Watches the system bus.
    explicit WakeMonitor(QObject *parent = nullptr);
    // Watches `bus` instead (tests use a private session bus).
    explicit WakeMonitor(QDBusConnection bus, QObject *parent = nullptr);
    ~WakeMonitor() override;
    Q_DISABLE_COPY_MOVE(WakeMonitor)

    // True when connected to a bus on which logind's signal can arrive.
    [[nodiscard]] bool isWatching() const { return m_watching; }

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    // True before the computer sleeps, false once it has woken.
    void handlePrepareForSleep(bool goingToSleep);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
};

} // namespace tokala
