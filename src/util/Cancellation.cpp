#include "util/Cancellation.h"

#include <QTimer>

namespace tokala {

void Cancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationHandle cancellation)
{
    if (cancellation->isCancelled())
        co_return;
    detail::Waker waker;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &waker, &detail::Waker::fire);
    QObject::connect(cancellation.get(), &Cancellation::cancelled, &waker, &detail::Waker::fire);
    timer.start(duration);
    co_await qCoro(&waker, &detail::Waker::fired);
}

} // namespace tokala
