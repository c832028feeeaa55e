#pragma once

#include "service/DayKey.h"
#include "util/Timer.h"

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace tokala {

// Tells a view that the calendar day in Beijing has moved on, so that what it shows for "today"
// can follow. It looks every 30 seconds, but only while the view is on screen, and once each time
// the view shows again: a hidden panel is not woken at all.
class DayChangeWatch final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds checkInterval {30};

    // `changed` runs when a look finds another day than the one before (the first is the day
    // this watch was made on).
    DayChangeWatch(QWidget *view, std::function<void()> changed);
    Q_DISABLE_COPY_MOVE(DayChangeWatch)

    [[nodiscard]] bool isLooking() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void look();

    std::function<void()> m_changed;
    Timer m_timer;
    DayKey m_day;
};

} // namespace tokala
