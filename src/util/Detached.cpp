/*
 * Wraps a task in an unawaited coroutine that awaits it, then runs the follow-up only while the
 * owner's QPointer is still non-null.
 */
#include "util/Detached.h"

#include <QPointer>

namespace tokala {

void startDetached(QCoro::Task<> task)
{
    startDetached(std::move(task), nullptr, {});
}

void startDetached(QCoro::Task<> task, const QObject *owner, std::function<void()> then)
{
    [](QPointer<const QObject> guard, QCoro::Task<> inner,
        std::function<void()> after) -> QCoro::Task<> {
        co_await std::move(inner);
        if (guard && after)
            after();
    }(owner, std::move(task), std::move(then));
}

} // namespace tokala
