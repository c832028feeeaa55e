/*
 * Keeps a corrected China-time "now": a timer recomputes it from the device's UTC clock plus an
 * offset learned by time sync, and it emits a change only when the value differs. start creates
 * the ticker, ticks once, launches a sync, starts a periodic resync timer and resyncs after wake.
 * Watcher counts decide whether the ticker runs. Each resync cancels the previous sync's token
 * before starting a detached coroutine. A failed sync records a status text and makes one fallback
 * attempt after a delay that doubles per use up to a ceiling.
 */
#include "time/BeijingClock.h"

#include "platform/WakeMonitor.h"

#include "service/BJ.h"
#include "time/UnixTime.h"
#include "util/Clock.h"
#include "util/Detached.h"
#include "util/Timer.h"

#include <algorithm>

namespace tokala {
namespace {

const QString failedPrefix = QStringLiteral("失败: ");
const QString retryFailedPrefix = QStringLiteral("重试仍失败: ");

[[nodiscard]] QDateTime correctedNow(double offset)
{
    // Device UTC shifted by the synced offset; with offset 0 this is the device time.
    return UnixTime::shifted(Clock::currentDateTimeUtc(), offset);
}

} // namespace

// Until the first sync, `m_now` is the uncorrected device time.
BeijingClock::BeijingClock(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_now(Clock::currentDateTimeUtc())
    , m_retryDelay(m_setup.timing.firstRetryDelay)
{ }

BeijingClock::~BeijingClock()
{
    // Stops a running sync task; the task also checks its QPointer after every wait.
    if (m_sync)
        m_sync->cancel();
}

BeijingClock &BeijingClock::shared()
{
    // Never destroyed: its timers and bus connection must not outlive the application object.
    static BeijingClock *const instance = [] {
        const TimeSources sources = TimeSources::configured();
        return new BeijingClock(Setup {
            .service = TimeSyncService(sources),
            .preferredHost = sources.ntpHosts.value(0),
        });
    }();
    return *instance;
}

void BeijingClock::start()
{
    // Calling start again does nothing once the ticker exists.
    if (m_ticker)
        return;
    m_ticker = new Timer(this);
    m_ticker->setInterval(m_setup.timing.tick);
    connect(m_ticker, &Timer::timeout, this, &BeijingClock::tick);
    // The tick comes first so that the value is current before anyone watches; updateTicking runs
    // the ticker only when there are watchers.
    tick();
    updateTicking();

    resync();

    auto *hourly = new Timer(this);
    connect(hourly, &Timer::timeout, this, &BeijingClock::resync);
    hourly->start(m_setup.timing.resyncPeriod);

    watchForWake();
}

QString BeijingClock::hms() const
{
    return m_now.toTimeZone(BJ::timeZone()).toString(QStringLiteral("HH:mm:ss"));
}

void BeijingClock::tick()
{
    // Computed afresh from the device clock each time, so missed or late ticks never drift.
    setNow(correctedNow(m_offset));
}

void BeijingClock::addWatcher()
{
    ++m_watchers;
    // Before start there is no ticker, so nothing ticks and updateTicking returns.
    if (isStarted())
        tick();
    updateTicking();
}

void BeijingClock::removeWatcher()
{
    // Extra removals stay at zero rather than going negative.
    if (m_watchers > 0)
        --m_watchers;
    updateTicking();
}

bool BeijingClock::isTicking() const
{
    return m_ticker && m_ticker->isActive();
}

void BeijingClock::updateTicking()
{
    if (!m_ticker)
        return;
    if (m_watchers == 0)
        m_ticker->stop();
    else if (!m_ticker->isActive())
        m_ticker->start();
}

void BeijingClock::watchForWake()
{
    m_wake = new WakeMonitor(m_setup.wakeBus(), this);
    connect(m_wake, &WakeMonitor::woke, this, &BeijingClock::resync);
}

void BeijingClock::resync()
{
    if (m_sync)
        m_sync->cancel();
    m_sync.emplace();
    // The task frees itself when it ends; cancelling m_sync ends it promptly.
    startDetached(synchronizeTask(this, m_setup.service, m_setup.preferredHost, *m_sync));
}

void BeijingClock::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    Q_EMIT nowChanged(m_now);
}

void BeijingClock::setOffset(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    Q_EMIT offsetChanged(m_offset);
}

void BeijingClock::accept(const TimeSyncResult &result)
{
    // The offset is set first so that the nowChanged emitted next already carries the corrected
    // time.
    setOffset(result.offset);
    setNow(correctedNow(m_offset));
    UserDefaults defaults = m_setup.defaults();
    defaults.setDouble(lastSyncOffsetKey, result.offset);
    // The sync instant is stored as device UTC with milliseconds, not corrected.
    defaults.setString(lastSyncAtKey, Clock::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    defaults.setString(lastSyncSourceKey, result.source.statusText());
}

void BeijingClock::recordSource(const QString &text) const
{
    m_setup.defaults().setString(lastSyncSourceKey, text);
}

std::chrono::milliseconds BeijingClock::takeRetryDelay()
{
    const std::chrono::milliseconds delay = m_retryDelay;
    // Successive delays run d, 2d, 4d… up to longestRetryDelay; only a successful fallback resets
    // them to the first delay.
    m_retryDelay = std::min(2 * delay, m_setup.timing.longestRetryDelay);
    return delay;
}

QCoro::Task<> BeijingClock::synchronizeTask(QPointer<BeijingClock> clock, TimeSyncService service,
    QString preferredHost, CancelToken cancel)
{
    const TimeSyncOutcome outcome = co_await service.synchronize(preferredHost, cancel);
    // After each await the token and the clock are checked again, since either may have changed
    // while waiting.
    if (cancel.isCancelled() || !clock)
        co_return;
    if (outcome) {
        clock->accept(*outcome);
        co_return;
    }
    // A cancellation leaves no status text.
    if (isCancellation(outcome.error()))
        co_return;
    clock->recordSource(failedPrefix + std::get<TimeSyncFailure>(outcome.error()).description());
    co_await retryLater(std::move(clock), std::move(service), std::move(cancel));
}

QCoro::Task<> BeijingClock::retryLater(
    QPointer<BeijingClock> clock, TimeSyncService service, CancelToken cancel)
{
    const std::chrono::milliseconds delay = clock->takeRetryDelay();
    const bool waited = co_await sleepFor(delay, cancel);
    // Stops when the wait did not finish or the clock is gone.
    if (!waited || !clock)
        co_return;
    const TimeSyncOutcome outcome = co_await service.fallback(cancel);
    if (cancel.isCancelled() || !clock)
        co_return;
    if (outcome) {
        // Only this success resets the backoff; a success in synchronizeTask leaves it as it is.
        clock->m_retryDelay = clock->m_setup.timing.firstRetryDelay;
        clock->accept(*outcome);
    } else if (!isCancellation(outcome.error())) {
        clock->recordSource(
            retryFailedPrefix + std::get<TimeSyncFailure>(outcome.error()).description());
    }
}

} // namespace tokala
