#include "panel/FullBody.h"

#include "panel/PanelContent.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/SearchBar.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr std::chrono::seconds dayCheckInterval {30};

} // namespace

FullBody::FullBody(PanelEnvironment &environment, QString selectedDay, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_selectedDay(std::move(selectedDay))
{
    setObjectName(QStringLiteral("fullBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 0);
    column->setSpacing(8);
    column->addWidget(buildTabs());
    m_search = new SearchBar(environment.store(), this);
    column->addWidget(m_search);
    m_list = new PanelListView(environment, this);
    column->addWidget(m_list, 1);

    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &FullBody::rebuild);
    const auto schedule = [this] { m_rebuild.start(); };
    ReminderStore &store = environment.store();
    connect(&store, &ReminderStore::pendingCacheChanged, this, schedule);
    connect(&store, &ReminderStore::completedChanged, this, schedule);
    connect(&store, &ReminderStore::keywordChanged, this, schedule);
    connect(&store, &ReminderStore::logsChanged, this, schedule);
    m_dayCheck.start(dayCheckInterval);
    connect(&m_dayCheck, &QTimer::timeout, this, schedule);
    setMode(m_mode);
}

FullBody::~FullBody() = default;

QWidget *FullBody::buildTabs()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("modeTabs"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("QFrame#modeTabs { background: %1; border-radius: 9px; }"
                       "QToolButton { border: none; border-radius: 7px; padding: 4px 0;"
                       " color: %2; background: transparent; }"
                       "QToolButton:hover { color: %3; }"
                       "QToolButton:checked { background: white; color: %3; font-weight: 600; }")
            .arg(Style::controlBackground.name(), Style::secondaryText.name(),
                Brand::primary.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (const PanelMode mode : allPanelModes) {
        auto *tab = new QToolButton(bar);
        tab->setObjectName(QStringLiteral("mode.") + identifier(mode));
        tab->setText(rawValue(mode));
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(Style::font(Style::TextSize::callout));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabs->addButton(tab, int(mode));
        row->addWidget(tab);
    }
    connect(m_tabs, &QButtonGroup::idClicked, this,
        [this](int id) { setMode(static_cast<PanelMode>(id)); });
    return bar;
}

void FullBody::setMode(PanelMode mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    if (QAbstractButton *tab = m_tabs->button(int(mode)))
        tab->setChecked(true);
    m_search->setVisible(mode == PanelMode::all || mode == PanelMode::done);
    m_list->setObjectName(QStringLiteral("content.") + identifier(mode));
    m_list->setAccessibleName(rawValue(mode));
    rebuild();
    if (changed) {
        m_list->scrollToTop();
        Q_EMIT modeChanged(mode);
    }
}

void FullBody::setSelectedDay(const QString &day)
{
    m_selectedDay = day;
    rebuild();
}

void FullBody::rebuild()
{
    m_rebuild.stop();
    m_list->panelModel()->setContent(
        PanelContents::forMode(m_environment.store(), m_mode, m_selectedDay));
}

} // namespace tokala
