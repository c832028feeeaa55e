/*
 * Stacks the quick add card over a list view whose content comes from PanelContents::forPopup.
 * Changes to the store's pending cache or holidays, and a new day, start a zero-interval
 * single-shot timer, so a burst of signals leads to a single rebuild.
 */
#include "panel/CompactBody.h"

#include "panel/DayChangeWatch.h"
#include "panel/PanelContent.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/QuickAddCard.h"
#include "store/ReminderStore.h"

#include <QVBoxLayout>

namespace tokala {
namespace {

// Pixel height past which the list scrolls instead of growing.
constexpr int listHeightLimit = 400;

} // namespace

CompactBody::CompactBody(PanelEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("compactBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(8);
    m_quickAdd = new QuickAddCard(environment, this);
    column->addWidget(m_quickAdd);
    m_list = new PanelListView(environment, this);
    m_list->setObjectName(QStringLiteral("compactList"));
    m_list->setAccessibleName(QStringLiteral("近期提醒"));
    m_list->setFitHeightLimit(listHeightLimit);
    column->addWidget(m_list);

    m_rebuild.setSingleShot(true);
    // A zero interval fires once pending events have been handled.
    m_rebuild.setInterval(std::chrono::milliseconds::zero());
    connect(&m_rebuild, &Timer::timeout, this, &CompactBody::rebuild);
    const auto schedule = [this] { m_rebuild.start(); };
    ReminderStore &store = environment.store();
    connect(&store, &ReminderStore::pendingCacheChanged, this, schedule);
    connect(&store, &ReminderStore::holidaysChanged, this, schedule);
    // "Today" moves on at midnight.
    new DayChangeWatch(this, schedule);
    rebuild();
}

CompactBody::~CompactBody() = default;

void CompactBody::rebuild()
{
    // Stopping the timer keeps a rebuild that was already scheduled from running a second time.
    m_rebuild.stop();
    m_list->panelModel()->setContent(PanelContents::forPopup(m_environment.store()));
}

} // namespace tokala
