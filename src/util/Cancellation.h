#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tokala {

// The outcome of a task that was asked to stop. It is silent: never shown, logged or stored.
struct Cancelled final {
    friend bool operator==(Cancelled, Cancelled) = default;
};

// The error of a cancellable operation: its own error type, or cancellation.
template <typename E>
using OrCancelled = std::variant<E, Cancelled>;

template <typename E>
[[nodiscard]] bool isCancellation(const OrCancelled<E> &failure)
{
    return std::holds_alternative<Cancelled>(failure);
}

namespace detail {
// The state a token's copies share; emits `cancelled` once.
class CancelState final : public QObject
{
    Q_OBJECT

public:
    CancelState() = default;
    Q_DISABLE_COPY_MOVE(CancelState)

    bool isCancelled = false;

Q_SIGNALS:
    void cancelled();
};
} // namespace detail

// A request to stop, shared between the owner of a task and the task. Copies share one state:
// cancelling any copy cancels them all. Cancelling ends the task's waits and aborts its requests
// at once; the task then finishes with `Cancelled` and writes nothing. Main thread only.
class CancelToken final
{
public:
    CancelToken();

    [[nodiscard]] bool isCancelled() const { return m_state->isCancelled; }
    // Cancels; later calls do nothing.
    void cancel() const;
    // Runs `action` once when the token is cancelled — at once if it already is — unless `context`
    // has been destroyed by then.
    void onCancel(const QObject *context, std::function<void()> action) const;

private:
    std::shared_ptr<detail::CancelState> m_state;
};

// Opens once; a later `open` does nothing. Coroutines wait for it with `waitUntilOpen`.
class Latch final : public QObject
{
    Q_OBJECT

public:
    Latch() = default;
    Q_DISABLE_COPY_MOVE(Latch)

    [[nodiscard]] bool isOpen() const { return m_open; }
    // True for the call that opened it.
    bool open();

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// Deletes a QObject from the event loop. A coroutine resumes inside a signal of the object it
// awaited, so that object must not be deleted on the spot when the coroutine's frame ends.
struct LaterDeleter final {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Waits `duration` on a monotonic clock. True when the whole wait passed; false, at once, when
// `cancel` was or gets cancelled. Bind the result to a variable before testing it: g++ 12
// miscompiles a co_await written inside an if condition (the program crashes on resumption).
[[nodiscard]] QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken cancel);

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

// Awaits `task` unless `cancel` comes first, in which case the result is nothing at once and
// the task runs to its end unobserved (its answer is dropped).
template <typename T>
QCoro::Task<std::optional<T>> unlessCancelled(QCoro::Task<T> task, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return std::nullopt;
    auto race = std::make_shared<detail::Race<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<detail::Race<T>> shared) -> QCoro::Task<> {
        T value = co_await std::move(inner);
        shared->result.emplace(std::move(value));
        shared->waker.fire();
    }(std::move(task), race);
    if (race->result)
        co_return std::move(race->result);
    cancel.onCancel(&race->waker, [waker = &race->waker] { waker->fire(); });
    co_await qCoro(&race->waker, &detail::Waker::fired);
    if (cancel.isCancelled())
        co_return std::nullopt;
    co_return std::move(race->result);
}

} // namespace tokala
