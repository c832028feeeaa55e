#pragma once

#include "platform/UserDefaults.h"
#include "time/TimeSources.h"
#include "time/TimeSyncService.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace tokala {

class WakeMonitor;
class Timer;

// The clock's periods. Tests shorten them; the program uses these.
struct BeijingClockTiming final {
    std::chrono::milliseconds tick {std::chrono::seconds(1)};
    std::chrono::milliseconds resyncPeriod {std::chrono::hours(1)};
    // The wait before the HTTPS retry after a failed synchronisation: doubles with each retry up
    // to the longest, and starts again from the first after a successful retry.
    std::chrono::milliseconds firstRetryDelay {std::chrono::minutes(5)};
    std::chrono::milliseconds longestRetryDelay {std::chrono::minutes(30)};
};

// What the clock works with. The defaults are the real ones; tests inject their own.
struct BeijingClockSetup final {
    TimeSyncService service {};
    QString preferredHost = TimeSources {}.ntpHosts.value(0);
    // Where the outcome of each synchronisation is written (opened again for every write).
    std::function<UserDefaults()> defaults = &UserDefaults::standard;
    // The bus logind announces sleep and wake on; one that is not connected means no wake
    // trigger.
    std::function<QDBusConnection()> wakeBus = &QDBusConnection::systemBus;
    BeijingClockTiming timing {};
};

// The network-corrected clock shown in the panel: `now` is the device clock plus the offset
// measured by the last successful synchronisation, rendered as a China Standard Time wall clock
// by `hms`. It ticks (refreshes `now` and signals it every second) only while some view showing
// it is on screen and holds a watch (`addWatcher`), so a program hidden in the tray is not woken
// every second. It synchronises at start, every hour and when the computer
// wakes from sleep; after a failure it retries once over HTTPS only, after a growing delay. The
// outcome of every attempt is written to the user defaults:
//   lastSyncOffset  double  the accepted offset in seconds;
//   lastSyncAt      string  the device time of that success, ISO 8601 in UTC with milliseconds
//                           ("2024-12-05T00:00:05.000Z");
//   lastSyncSource  string  the source's status text, or "失败: …" / "重试仍失败: …".
// The offset is not read back at start: it is 0 until the first success.
//
// Main thread only. At most one synchronisation (or its retry) runs at a time: a new one cancels
// the one before, and a cancelled one changes nothing.
class BeijingClock final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(QString hms READ hms NOTIFY nowChanged)

public:
    using Timing = BeijingClockTiming;
    using Setup = BeijingClockSetup;

    inline static const QString lastSyncOffsetKey = QStringLiteral("lastSyncOffset");
    inline static const QString lastSyncAtKey = QStringLiteral("lastSyncAt");
    inline static const QString lastSyncSourceKey = QStringLiteral("lastSyncSource");

    explicit BeijingClock(Setup setup = {}, QObject *parent = nullptr);
    ~BeijingClock() override;
    Q_DISABLE_COPY_MOVE(BeijingClock)

    // The program's clock, created on first use and never destroyed.
    [[nodiscard]] static BeijingClock &shared();

    // Synchronises at once, then hourly and on every wake from sleep, and ticks while watched.
    // A second call does nothing. Never waits for the network.
    void start();
    [[nodiscard]] bool isStarted() const { return m_ticker != nullptr; }

    // A view showing the time holds a watch while it is on screen; the clock ticks while it is
    // started and at least one watch is held. Adding one to a started clock refreshes `now` at
    // once.
    void addWatcher();
    void removeWatcher();
    [[nodiscard]] bool isTicking() const;

    // The corrected instant (UTC) as of the last tick, or of the last watch added.
    [[nodiscard]] QDateTime now() const { return m_now; }
    // Seconds added to the device clock: server time minus local time.
    [[nodiscard]] double offset() const { return m_offset; }
    // `now` as "HH:mm:ss" in China Standard Time.
    [[nodiscard]] QString hms() const;
    // The wait before the next HTTPS retry.
    [[nodiscard]] std::chrono::milliseconds retryDelay() const { return m_retryDelay; }

Q_SIGNALS:
    void nowChanged(const QDateTime &now);
    void offsetChanged(double offset);

private:
    void tick();
    // Starts or stops the ticker as the watches say.
    void updateTicking();
    void watchForWake();
    void resync();
    void setNow(const QDateTime &now);
    void setOffset(double offset);
    // A measured offset becomes the clock's, and is recorded.
    void accept(const TimeSyncResult &result);
    void recordSource(const QString &text) const;
    // The retry's wait now, and the next one.
    [[nodiscard]] std::chrono::milliseconds takeRetryDelay();

    [[nodiscard]] static QCoro::Task<> synchronizeTask(QPointer<BeijingClock> clock,
        TimeSyncService service, QString preferredHost, CancelToken cancel);
    [[nodiscard]] static QCoro::Task<> retryLater(
        QPointer<BeijingClock> clock, TimeSyncService service, CancelToken cancel);

    Setup m_setup;
    QDateTime m_now;
    double m_offset = 0;
    Timer *m_ticker = nullptr;
    int m_watchers = 0;
    WakeMonitor *m_wake = nullptr; // owned as a child
    std::optional<CancelToken> m_sync;
    std::chrono::milliseconds m_retryDelay;
};

} // namespace tokala
