#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace tokala::test {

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
    if (!result) {
        QTimer::singleShot(timeoutMs, &loop, [] { qFatal("a task did not finish in time"); });
        loop.exec();
    }
    return std::move(*result);
}

} // namespace tokala::test
