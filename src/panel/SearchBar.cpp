/*
 * Builds the search row: magnifier, text field, clear button and a "shown/total" counter. The
 * store owns the keyword: edits in the field go to the store, and the store's keywordChanged
 * writes it back to the field and shows or hides the clear button. The counter is recounted
 * whenever the store's keyword or lists change and when the tab changes; count is static and reads
 * only the store, so it can be computed without a widget.
 */
#include "panel/SearchBar.h"

#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace tokala {
namespace {

const QString completedStatus = QStringLiteral("completed");

} // namespace

SearchBar::SearchBar(ReminderStore &store, QWidget *parent)
    : QFrame(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("search"));
    PanelWidgets::paintRounded(this, {.fill = Style::controlBackground, .radius = 8});
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 6, 2);
    row->setSpacing(6);
    row->addWidget(PanelWidgets::symbolLabel(u"magnifyingglass", 13, Style::secondaryText, this));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("search.field"));
    m_field->setPlaceholderText(QStringLiteral("搜索提醒"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Style::font(Style::TextSize::body));
    PanelWidgets::clearBackground(m_field, QMargins(0, 4, 0, 4));
    // textEdited fires only for the user's typing, not for setText, so showKeyword writing the
    // keyword back does not loop into setKeyword.
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_store.setKeyword(text); });
    row->addWidget(m_field, 1);

    m_clear = PanelWidgets::symbolButton(u"xmark.circle.fill", 14, Style::tertiaryText, this);
    m_clear->setObjectName(QStringLiteral("search.clear"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAccessibleName(m_clear->toolTip());
    // Only the store is cleared; the field empties when keywordChanged reaches showKeyword.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_store.setKeyword(QString()); });
    row->addWidget(m_clear);

    m_counter = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::secondaryText, this);
    m_counter->setObjectName(QStringLiteral("search.counter"));
    row->addWidget(m_counter);

    connect(&m_store, &ReminderStore::keywordChanged, this, &SearchBar::showKeyword);
    // Counted from the store's lists themselves, so that a reminder completed or deleted here
    // leaves the count at once, before any refresh.
    connect(&m_store, &ReminderStore::keywordChanged, this, &SearchBar::showCount);
    connect(&m_store, &ReminderStore::itemsChanged, this, &SearchBar::showCount);
    connect(&m_store, &ReminderStore::pendingCacheChanged, this, &SearchBar::showCount);
    connect(&m_store, &ReminderStore::completedChanged, this, &SearchBar::showCount);
    // Shows the store's current keyword and count before any signal arrives.
    showKeyword();
    showCount();
}

void SearchBar::setMode(PanelMode mode)
{
    m_mode = mode;
    showCount();
}

std::optional<SearchBar::Count> SearchBar::count(const ReminderStore &store, PanelMode mode)
{
    // The tab groups the pending reminders by kind; one without a kind is in no group.
    const auto inAGroup = [](const Reminder &reminder) { return bool(reminder.type); };
    // What the tab shows comes from the store's own searched views, the total from the same
    // lists unsearched.
    switch (mode) {
    case PanelMode::all: {
        // For a store of 10 items, 2 of them completed and 1 pending without a kind, the total is
        // 7.
        const auto pending = [&](const Reminder &reminder) {
            return reminder.status != completedStatus && inAGroup(reminder);
        };
        // `shown` counts the searched pending view, while `total` applies the same rule to all
        // items.
        return Count {
            .shown = qsizetype(std::ranges::count_if(store.pendingCache(), inAGroup)),
            .total = qsizetype(std::ranges::count_if(store.items(), pending)),
        };
    }
    // The searched completed list out of all completed ones.
    case PanelMode::done:
        return Count {
            .shown = store.visibleCompleted().size(),
            .total = store.completed().size(),
        };
    // These tabs have no search, so no count and the counter is hidden.
    case PanelMode::calendar:
    case PanelMode::logs:
        break;
    }
    return std::nullopt;
}

void SearchBar::showKeyword()
{
    const QString &keyword = m_store.keyword();
    // Written back only when it differs, so the field is not rewritten, and its cursor not moved,
    // while the user types.
    if (m_field->text() != keyword)
        m_field->setText(keyword);
    m_clear->setVisible(!keyword.isEmpty());
}

void SearchBar::showCount()
{
    const std::optional<Count> count = SearchBar::count(m_store, m_mode);
    // Hidden without a count and also when the tab holds nothing, so "0/0" never shows.
    m_counter->setVisible(count && count->total > 0);
    if (!count)
        return;
    // For example "3/7".
    m_counter->setText(QString::number(count->shown) + u'/' + QString::number(count->total));
    // The tooltip names which list is counted: completed reminders on the done tab, pending ones
    // otherwise.
    const QString meaning = m_mode == PanelMode::done
        ? QStringLiteral("显示 %1 条，共 %2 条已完成的提醒")
        : QStringLiteral("显示 %1 条，共 %2 条进行中的提醒");
    m_counter->setToolTip(meaning.arg(count->shown).arg(count->total));
    m_counter->setAccessibleName(m_counter->toolTip());
}

} // namespace tokala
