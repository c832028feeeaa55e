/*
 * Implements the shared cancel state, the one-shot latch and a cancellable sleep. sleepFor lets a
 * single-shot Timer and the token race to open one Latch, whose opened signal resumes the waiting
 * coroutine.
 */
#include "util/Cancellation.h"

#include "util/Timer.h"

#include <QCoroSignal>

namespace tokala {

CancelToken::CancelToken()
    : m_state(std::make_shared<detail::CancelState>())
{ }

void CancelToken::cancel() const
{
    if (m_state->isCancelled)
        return;
    m_state->isCancelled = true;
    // A receiver may drop the last other reference while the signal is delivered.
    const std::shared_ptr<detail::CancelState> keepAlive = m_state;
    Q_EMIT keepAlive->cancelled();
}

void CancelToken::onCancel(const QObject *context, std::function<void()> action) const
{
    // Already cancelled: the action runs here before returning, and no connection is made.
    if (m_state->isCancelled) {
        action();
        return;
    }
    QObject::connect(m_state.get(), &detail::CancelState::cancelled, context, std::move(action),
        Qt::SingleShotConnection);
}

bool Latch::open()
{
    if (m_open)
        return false;
    m_open = true;
    Q_EMIT opened();
    return true;
}

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    const std::unique_ptr<Latch, LaterDeleter> woken(new Latch);
    auto *timer = new Timer(woken.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, woken.get(), &Latch::open);
    // Whichever of timeout and cancel comes second finds the latch open and does nothing.
    cancel.onCancel(woken.get(), [latch = woken.get()] { latch->open(); });
    timer->start(duration);
    if (!woken->isOpen())
        co_await qCoro(woken.get(), &Latch::opened);
    // Cancelling also opens the latch, so only the token tells a finished wait from a cancelled
    // one.
    co_return !cancel.isCancelled();
}

} // namespace tokala
