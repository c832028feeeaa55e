#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace tokala::test {

// Runs `loop` with a watchdog that ends the test program after `timeoutMs`. The watchdog is a
// timer of this frame, gone when it returns: a single-shot timer would stay registered for the
// whole timeout, and thousands of awaits in a soak would pile them up.
inline void runGuarded(QEventLoop &loop, int timeoutMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { qFatal("a task did not finish in time"); });
    watchdog.start(timeoutMs);
    loop.exec();
}

// Runs the event loop until `task` finishes and returns its result. A task still running after
// `timeoutMs` ends the test program: its frame would otherwise outlive this function's locals.
template <typename T>
[[nodiscard]] T awaitTask(QCoro::Task<T> task, int timeoutMs = 20'000)
{
    std::optional<T> result;
    QEventLoop loop;
    auto runner
        = [](QCoro::Task<T> inner, std::optional<T> &out, QEventLoop &done) -> QCoro::Task<> {
        out.emplace(co_await std::move(inner));
        done.quit();
    }(std::move(task), result, loop);
    if (!result)
        runGuarded(loop, timeoutMs);
    return std::move(*result);
}

// The same for a task without a result.
inline void awaitTask(QCoro::Task<> task, int timeoutMs = 20'000)
{
    bool done = false;
    QEventLoop loop;
    auto runner = [](QCoro::Task<> inner, bool &finished, QEventLoop &waiting) -> QCoro::Task<> {
        co_await std::move(inner);
        finished = true;
        waiting.quit();
    }(std::move(task), done, loop);
    if (!done)
        runGuarded(loop, timeoutMs);
}

// Runs the event loop until `condition` holds, checking it every few milliseconds; false when it
// still does not hold after `timeoutMs`. Unlike QTest::qWaitFor this runs a real event loop, which
// some services (D-Bus answers delivered by the event loop) need.
template <typename Condition>
[[nodiscard]] bool waitUntil(Condition condition, int timeoutMs = 10'000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace tokala::test
