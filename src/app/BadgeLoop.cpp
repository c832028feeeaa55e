/*
 * Turns a count of reminders left into a bell symbol and tooltip, and hands it to the sink at
 * start, on refresh while running, and whenever the midnight timer fires. Each firing re-arms the
 * timer for the following Beijing midnight, so the loop keeps going until stopped.
 */
#include "app/BadgeLoop.h"

#include "service/BJ.h"

#include <QDateTime>
#include <QTime>

namespace tokala {

Badge badgeFor(qsizetype todayCount)
{
    // For example, a count of 0 or -1 gives the plain bell and the title, while 3 gives the badged
    // bell and 今天还有 3 件.
    if (todayCount < 1)
        return {plainBellSymbol.toString(), statusItemTitle.toString()};
    return {badgedBellSymbol.toString(),
        QStringLiteral("今天还有 ") + QString::number(todayCount) + QStringLiteral(" 件")};
}

BadgeLoop::BadgeLoop(CountSource count, Sink show, QObject *parent)
    : QObject(parent)
    , m_count(std::move(count))
    , m_show(std::move(show))
{
    connect(&m_midnight, &WallClockTimer::fired, this, [this] {
        showBadge();
        armForNextMidnight();
    });
}

BadgeLoop::~BadgeLoop() = default;

void BadgeLoop::start()
{
    showBadge();
    armForNextMidnight();
}

void BadgeLoop::stop()
{
    m_midnight.stop();
}

void BadgeLoop::refresh()
{
    if (isRunning())
        showBadge();
}

void BadgeLoop::showBadge()
{
    m_show(badgeFor(m_count()));
}

void BadgeLoop::armForNextMidnight()
{
    m_midnight.start(QDateTime(BJ::today(1).date(), QTime(0, 0), BJ::timeZone()));
}

} // namespace tokala
