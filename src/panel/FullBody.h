#pragma once

#include "panel/PanelMode.h"
#include "service/DayKey.h"
#include "util/Timer.h"

#include <QWidget>

namespace tokala {

class CalendarView;
class ModeTabs;
class PanelEnvironment;
class PanelListView;
class SearchBar;

// The body of the panel in the main window: four tabs — the chosen day's reminders (日历), all
// reminders by kind (全部), the completed ones (已完成) and the delivery log (记录) — with the
// search field above the second and third. The tab's content is one list view over a model, built
// again once per turn of the event loop and only when what it shows has changed.
class FullBody final : public QWidget
{
    Q_OBJECT

public:
    // `selectedDay` is the day the calendar tab shows.
    FullBody(PanelEnvironment &environment, DayKey selectedDay, QWidget *parent = nullptr);
    ~FullBody() override;
    Q_DISABLE_COPY_MOVE(FullBody)

    [[nodiscard]] PanelMode mode() const { return m_mode; }
    void setMode(PanelMode mode);
    [[nodiscard]] const DayKey &selectedDay() const { return m_selectedDay; }
    void setSelectedDay(const DayKey &day);
    [[nodiscard]] PanelListView *list() const { return m_list; }
    [[nodiscard]] CalendarView *calendar() const { return m_calendar; }

Q_SIGNALS:
    void modeChanged(tokala::PanelMode mode);

private:
    void rebuild();

    PanelEnvironment &m_environment;
    DayKey m_selectedDay;
    PanelMode m_mode = PanelMode::calendar;
    ModeTabs *m_tabs = nullptr;
    SearchBar *m_search = nullptr;
    CalendarView *m_calendar = nullptr; // the calendar tab's month, above the chosen day's list
    PanelListView *m_list = nullptr;
    Timer m_rebuild; // gathers the store's many change signals into one rebuild
};

} // namespace tokala
