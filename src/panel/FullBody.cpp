#include "panel/FullBody.h"

#include "panel/DayText.h"
#include "panel/DoneRow.h"
#include "panel/LogRow.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelScroll.h"
#include "panel/PanelWidgets.h"
#include "panel/SearchBar.h"
#include "panel/SectionCard.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr std::chrono::seconds dayCheckInterval {30};

// "5月7日 周四", and "· 今天" when it is today.
QString dayHeaderText(const QString &day, const QString &today)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    QString text = date.isValid()
        ? QStringLiteral("%1月%2日 ").arg(date.month()).arg(date.day()) + DayText::weekdayName(day)
        : day;
    if (day == today)
        text += QStringLiteral(" · 今天");
    return text;
}

// Rows of one kind on a card, separated by hairlines.
template <typename Row, typename Item>
QFrame *listCard(const QList<Item> &items, const QString &name, QWidget *parent)
{
    QFrame *card = PanelWidgets::card(parent);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            column->addWidget(PanelWidgets::hairline(card));
        column->addWidget(new Row(items.at(i), card));
    }
    return card;
}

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
    m_list = new PanelScroll(this);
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
    rebuild();
    if (changed)
        Q_EMIT modeChanged(mode);
}

void FullBody::setSelectedDay(const QString &day)
{
    m_selectedDay = day;
    rebuild();
}

FullBody::Model FullBody::currentModel() const
{
    const ReminderStore &store = m_environment.store();
    Model model {.mode = m_mode, .today = BJ::today(0)};
    switch (m_mode) {
    case PanelMode::calendar:
        model.day = m_selectedDay;
        model.groups = store.groups(m_selectedDay);
        break;
    case PanelMode::all:
        model.groups = store.byType();
        break;
    case PanelMode::done:
        model.keywordEmpty = store.keyword().isEmpty();
        model.completed = store.visibleCompleted();
        break;
    case PanelMode::logs:
        model.logs = store.logs();
        break;
    }
    return model;
}

void FullBody::rebuild()
{
    Model model = currentModel();
    if (m_shown == model)
        return;
    m_list->replaceContent(buildContent(model));
    m_shown = std::move(model);
}

QWidget *FullBody::buildContent(const Model &model) const
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content.") + identifier(model.mode));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);

    switch (model.mode) {
    case PanelMode::calendar: {
        QLabel *header = PanelWidgets::textLabel(dayHeaderText(model.day, model.today),
            Style::TextSize::callout, Style::secondaryText, content);
        header->setObjectName(QStringLiteral("calendar.dayHeader"));
        header->setContentsMargins(4, 2, 0, 0);
        column->addWidget(header);
        for (const ReminderGroup &group : model.groups)
            column->addWidget(new SectionCard(group, m_environment, content));
        if (model.groups.isEmpty())
            column->addWidget(PanelWidgets::emptyLine(QStringLiteral("这天没有安排"), content));
        break;
    }
    case PanelMode::all:
        for (const ReminderGroup &group : model.groups)
            column->addWidget(new SectionCard(group, m_environment, content));
        if (model.groups.isEmpty())
            column->addWidget(PanelWidgets::emptyLine(QStringLiteral("还没有提醒"), content));
        break;
    case PanelMode::done:
        if (model.completed.isEmpty()) {
            column->addWidget(
                PanelWidgets::emptyLine(model.keywordEmpty ? QStringLiteral("还没有完成的提醒")
                                                           : QStringLiteral("没有匹配的记录"),
                    content));
        } else {
            column->addWidget(
                listCard<DoneRow>(model.completed, QStringLiteral("doneList"), content));
        }
        break;
    case PanelMode::logs:
        if (model.logs.isEmpty()) {
            column->addWidget(PanelWidgets::emptyLine(QStringLiteral("还没有发送记录"), content));
        } else {
            column->addWidget(listCard<LogRow>(model.logs, QStringLiteral("logList"), content));
        }
        break;
    }
    column->addStretch();
    return content;
}

} // namespace tokala
