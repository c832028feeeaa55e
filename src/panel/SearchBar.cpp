#include "panel/SearchBar.h"

#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tokala {

SearchBar::SearchBar(ReminderStore &store, QWidget *parent)
    : QFrame(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("search"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#search { background: %1; border-radius: 8px; }")
                      .arg(Style::controlBackground.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 6, 2);
    row->setSpacing(6);
    row->addWidget(PanelWidgets::symbolLabel(u"magnifyingglass", 13, Style::secondaryText, this));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("search.field"));
    m_field->setPlaceholderText(QStringLiteral("搜索提醒"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Style::font(Style::TextSize::body));
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; padding: 4px 0; }"));
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_store.setKeyword(text); });
    row->addWidget(m_field, 1);

    m_clear = PanelWidgets::symbolButton(u"xmark.circle.fill", 14, Style::tertiaryText, this);
    m_clear->setObjectName(QStringLiteral("search.clear"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAccessibleName(m_clear->toolTip());
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_store.setKeyword(QString()); });
    row->addWidget(m_clear);

    m_counter = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::secondaryText, this);
    m_counter->setObjectName(QStringLiteral("search.counter"));
    m_counter->setToolTip(QStringLiteral("进行中 / 总数"));
    row->addWidget(m_counter);

    connect(&m_store, &ReminderStore::keywordChanged, this, &SearchBar::showKeyword);
    connect(&m_store, &ReminderStore::statsChanged, this, &SearchBar::showStats);
    showKeyword();
    showStats();
}

void SearchBar::showKeyword()
{
    const QString &keyword = m_store.keyword();
    if (m_field->text() != keyword)
        m_field->setText(keyword);
    m_clear->setVisible(!keyword.isEmpty());
}

void SearchBar::showStats()
{
    const std::optional<ReminderStats> &stats = m_store.stats();
    m_counter->setVisible(stats.has_value());
    if (stats)
        m_counter->setText(QString::number(stats->active) + u'/' + QString::number(stats->total));
}

} // namespace tokala
