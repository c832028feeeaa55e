#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tokala {

// The cancel switch of one running task. The owner keeps the task's Cancellation and calls
// cancel(); the task checks isCancelled() after every suspension and never writes state once it
// is set. Sleeps and waits made through the helpers below end at once when it is cancelled.
class Cancellation final : public QObject
{
    Q_OBJECT

public:
    Cancellation() = default;
    Q_DISABLE_COPY_MOVE(Cancellation)

    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

using CancellationHandle = std::shared_ptr<Cancellation>;

[[nodiscard]] inline CancellationHandle makeCancellation()
{
    return std::make_shared<Cancellation>();
}

// Sleeps for `duration` on a monotonic timer, or until `cancellation` is cancelled.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationHandle cancellation);

namespace detail {
// Wakes a waiting coroutine when either of two things happens first.
class Waker final : public QObject
{
    Q_OBJECT

public:
    void fire() { Q_EMIT fired(); }

Q_SIGNALS:
    void fired();
};

template <typename T>
struct Race final {
    Waker waker;
    std::optional<T> result;
};
} // namespace detail

// Awaits `task` unless `cancellation` comes first, in which case the result is nothing at once and
// the task runs to its end unobserved (its answer is dropped).
template <typename T>
QCoro::Task<std::optional<T>> unlessCancelled(QCoro::Task<T> task, CancellationHandle cancellation)
{
    if (cancellation->isCancelled())
        co_return std::nullopt;
    auto race = std::make_shared<detail::Race<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<detail::Race<T>> shared) -> QCoro::Task<> {
        T value = co_await std::move(inner);
        shared->result.emplace(std::move(value));
        shared->waker.fire();
    }(std::move(task), race);
    if (race->result)
        co_return std::move(race->result);
    QObject::connect(
        cancellation.get(), &Cancellation::cancelled, &race->waker, &detail::Waker::fire);
    co_await qCoro(&race->waker, &detail::Waker::fired);
    if (cancellation->isCancelled())
        co_return std::nullopt;
    co_return std::move(race->result);
}

} // namespace tokala
