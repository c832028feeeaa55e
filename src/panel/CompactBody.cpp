#include "panel/CompactBody.h"

#include "panel/HolidayCard.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelScroll.h"
#include "panel/PanelWidgets.h"
#include "panel/QuickAddCard.h"
#include "panel/SectionCard.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int listHeightLimit = 400;
constexpr std::chrono::seconds dayCheckInterval {30};

QWidget *emptyState(QWidget *parent)
{
    auto *state = new QWidget(parent);
    state->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(state);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(6);
    column->addWidget(PanelWidgets::symbolLabel(u"checkmark.circle", 34, Brand::light, state), 0,
        Qt::AlignHCenter);
    QLabel *title = PanelWidgets::textLabel(
        QStringLiteral("没有待办"), Style::TextSize::headline, Style::primaryText, state);
    title->setObjectName(QStringLiteral("emptyState.title"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *line = PanelWidgets::textLabel(QStringLiteral("享受清净，或者在上面添一条"),
        Style::TextSize::callout, Style::secondaryText, state);
    line->setObjectName(QStringLiteral("emptyState.line"));
    column->addWidget(line, 0, Qt::AlignHCenter);
    return state;
}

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
    m_list = new PanelScroll(this);
    m_list->setFitHeightLimit(listHeightLimit);
    column->addWidget(m_list);

    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &CompactBody::rebuild);
    const auto schedule = [this] { m_rebuild.start(); };
    ReminderStore &store = environment.store();
    connect(&store, &ReminderStore::pendingCacheChanged, this, schedule);
    connect(&store, &ReminderStore::holidaysChanged, this, schedule);
    m_dayCheck.start(dayCheckInterval);
    connect(&m_dayCheck, &QTimer::timeout, this, schedule);
    rebuild();
}

CompactBody::~CompactBody() = default;

CompactBody::Model CompactBody::currentModel() const
{
    const ReminderStore &store = m_environment.store();
    return {
        .today = BJ::today(0),
        .upcoming = store.upcoming(),
        .holidays = store.upcomingHolidays(),
        .nothingPending = store.byType().isEmpty(),
    };
}

void CompactBody::rebuild()
{
    Model model = currentModel();
    if (m_shown == model)
        return;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const ReminderGroup &group : model.upcoming)
        column->addWidget(new SectionCard(group, m_environment, content));
    if (!model.holidays.isEmpty())
        column->addWidget(new HolidayCard(model.holidays, content));
    if (model.upcoming.isEmpty() && model.holidays.isEmpty() && model.nothingPending)
        column->addWidget(emptyState(content));
    column->addStretch();
    m_list->replaceContent(content);
    m_shown = std::move(model);
}

} // namespace tokala
