/*
 * A child of the view that starts a timer when the view shows and stops it when the view hides,
 * looking at once on each show. look compares Beijing's current day with the stored one and runs
 * the callback only on a difference.
 */
#include "panel/DayChangeWatch.h"

#include "service/BJ.h"

#include <QEvent>
#include <QWidget>

namespace tokala {

DayChangeWatch::DayChangeWatch(QWidget *view, std::function<void()> changed)
    : QObject(view)
    , m_changed(std::move(changed))
    , m_day(BJ::today())
{
    m_timer.setInterval(checkInterval);
    connect(&m_timer, &Timer::timeout, this, &DayChangeWatch::look);
    view->installEventFilter(this);
    // A view that is already visible gets no Show event, so the timer starts here.
    if (view->isVisible())
        m_timer.start();
}

bool DayChangeWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // Looking on show reports a day that turned while the view was hidden.
        look();
        m_timer.start();
    } else if (event->type() == QEvent::Hide) {
        m_timer.stop();
    }
    // The event goes on to the view; the filter never consumes it.
    return QObject::eventFilter(watched, event);
}

void DayChangeWatch::look()
{
    const DayKey today = BJ::today();
    if (today == m_day)
        return;
    m_day = today;
    m_changed();
}

} // namespace tokala
