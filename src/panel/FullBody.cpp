/*
 * Stacks mode tabs, a search bar built on first need, a calendar and a list. setMode decides which
 * of these show, renames the list and rebuilds it; rebuild fills the list from
 * PanelContents::forMode with the current mode and selected day. Store changes and a new day pass
 * through a zero-interval single-shot timer so that a burst leads to a single rebuild, and a day
 * chosen in the calendar comes in through setSelectedDay.
 */
#include "panel/FullBody.h"

#include "calendar/CalendarView.h"
#include "panel/DayChangeWatch.h"
#include "panel/ModeTabs.h"
#include "panel/PanelContent.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/SearchBar.h"
#include "store/ReminderStore.h"
#include "ui/Controls.h"

#include <QVBoxLayout>

namespace tokala {
namespace { } // namespace

FullBody::FullBody(PanelEnvironment &environment, DayKey selectedDay, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_selectedDay(std::move(selectedDay))
{
    setObjectName(QStringLiteral("fullBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 0);
    column->setSpacing(8);
    m_tabs = new ModeTabs(this);
    // A tab click goes to setMode, which also sets the tabs' own mode.
    connect(m_tabs, &ModeTabs::modeClicked, this, &FullBody::setMode);
    column->addWidget(m_tabs);
    // The search field (below the tabs) is built when a tab with a search first shows.
    m_calendar = new CalendarView(this);
    m_calendar->setStore(&environment.store());
    m_calendar->setShowsDots(true);
    m_calendar->setSelected(m_selectedDay);
    connect(m_calendar, &CalendarView::selectedChanged, this, &FullBody::setSelectedDay);
    column->addWidget(m_calendar);
    m_list = new PanelListView(environment, this);
    // Stretch 1 gives the list all height left over.
    column->addWidget(m_list, 1);

    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(std::chrono::milliseconds::zero());
    connect(&m_rebuild, &Timer::timeout, this, &FullBody::rebuild);
    const auto schedule = [this] { m_rebuild.start(); };
    ReminderStore &store = environment.store();
    connect(&store, &ReminderStore::pendingCacheChanged, this, schedule);
    connect(&store, &ReminderStore::completedChanged, this, schedule);
    connect(&store, &ReminderStore::keywordChanged, this, schedule);
    connect(&store, &ReminderStore::logsChanged, this, schedule);
    // "Today" moves on at midnight.
    new DayChangeWatch(this, schedule);
    // Called with the current mode, so it sets up the widgets and content without scrolling or
    // emitting modeChanged.
    setMode(m_mode);
}

FullBody::~FullBody() = default;

void FullBody::setMode(PanelMode mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    m_tabs->setMode(mode);
    const bool searches = mode == PanelMode::all || mode == PanelMode::done;
    // The search bar is made only for the all and done modes, and is inserted at index 1, just
    // below the tabs.
    if (searches && !m_search) {
        m_search = new SearchBar(m_environment.store(), this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_search);
    }
    // Once made it is kept, and only hidden in the other modes.
    if (m_search) {
        m_search->setVisible(searches);
        m_search->setMode(mode);
    }
    Controls::setShown(m_calendar, mode == PanelMode::calendar);
    // The object name comes from identifier(mode) and the accessible name from rawValue(mode).
    m_list->setObjectName(QStringLiteral("content.") + identifier(mode));
    m_list->setAccessibleName(rawValue(mode));
    rebuild();
    // Scrolling and the signal happen only on a real change of mode.
    if (changed) {
        m_list->scrollToTop();
        Q_EMIT modeChanged(mode);
    }
}

void FullBody::setSelectedDay(const DayKey &day)
{
    m_selectedDay = day;
    m_calendar->setSelected(day);
    rebuild();
}

void FullBody::rebuild()
{
    m_rebuild.stop();
    // Refreshed on each rebuild so the calendar follows a new day.
    m_calendar->refresh(); // today may have turned
    m_list->panelModel()->setContent(
        PanelContents::forMode(m_environment.store(), m_mode, m_selectedDay));
}

} // namespace tokala
