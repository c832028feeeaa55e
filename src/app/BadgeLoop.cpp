#include "app/BadgeLoop.h"

#include "util/Detached.h"

namespace tokala {

Badge badgeFor(qsizetype todayCount)
{
    if (todayCount < 1)
        return {plainBellSymbol.toString(), statusItemTitle.toString()};
    return {badgedBellSymbol.toString(),
        QStringLiteral("今天还有 ") + QString::number(todayCount) + QStringLiteral(" 件")};
}

BadgeLoop::BadgeLoop(
    CountSource count, Sink show, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_count(std::move(count))
    , m_show(std::move(show))
    , m_period(period)
{ }

BadgeLoop::~BadgeLoop()
{
    stop();
}

void BadgeLoop::start()
{
    stop();
    m_task.emplace();
    startDetached(run(QPointer<BadgeLoop>(this), *m_task));
}

void BadgeLoop::stop()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
}

QCoro::Task<> BadgeLoop::run(QPointer<BadgeLoop> self, CancelToken cancel)
{
    while (self && !cancel.isCancelled()) {
        self->m_show(badgeFor(self->m_count()));
        const bool slept = co_await sleepFor(self->m_period, cancel);
        if (!slept)
            co_return;
    }
}

} // namespace tokala
