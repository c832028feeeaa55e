/*
 * Builds a row of checkable tool buttons from value/label pairs and keeps the chosen value apart
 * from the buttons, copying it onto their checked states. Each button's id in the group is its
 * item index, so a click maps straight back to an item's value. setItems replaces the buttons and
 * applies the stored selection again, and showSelection does that copying for both setItems and
 * setSelection.
 */
#include "compose/SegBar.h"

#include "ui/Brand.h"
#include "ui/Style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace tokala {

SegBar::SegBar(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("segBar"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(
        QStringLiteral("QWidget#segBar { background: %1; border-radius: 8px; }"
                       "QToolButton { border: none; border-radius: 6px; padding: 4px 0;"
                       " color: %2; background: transparent; }"
                       "QToolButton:hover, QToolButton:focus { color: %3; }"
                       "QToolButton:checked { background: white; color: %3; font-weight: 600; }")
            .arg(Style::controlBackground.name(), Style::secondaryText.name(),
                Brand::primary.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Ids are the item indexes given in setItems, so the clicked id picks the value; an id outside
    // the current items is ignored.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id < 0 || id >= m_items.size())
            return;
        m_selection = m_items.at(id).first;
        Q_EMIT selectionChanged(m_selection);
    });
}

void SegBar::setItems(const QList<std::pair<QVariant, QString>> &items)
{
    // This runs before m_items is replaced, because buttons() sizes its list by m_items and places
    // buttons by their old ids; removing them from group and layout first keeps later clicks and
    // lookups to the new buttons only.
    for (QAbstractButton *button : buttons()) {
        m_group->removeButton(button);
        layout()->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_items = items;
    for (int index = 0; index < m_items.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setText(m_items.at(index).second);
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Style::font(Style::TextSize::callout));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the index, which buttons() and the click handler rely on.
        m_group->addButton(button, index);
        layout()->addWidget(button);
    }
    // When the kept selection equals no new value, every button ends up unchecked.
    showSelection();
}

void SegBar::setSelection(const QVariant &value)
{
    m_selection = value;
    showSelection();
}

QList<QAbstractButton *> SegBar::buttons() const
{
    // Each button lands at its group id, so this needs every id in the group to be below
    // m_items.size().
    QList<QAbstractButton *> result(m_items.size(), nullptr);
    for (QAbstractButton *button : m_group->buttons())
        result[m_group->id(button)] = button;
    return result;
}

void SegBar::showSelection()
{
    // An exclusive group cannot uncheck its last button, so it lets go while the checks change.
    m_group->setExclusive(false);
    const QList<QAbstractButton *> all = buttons();
    for (int index = 0; index < all.size(); ++index)
        all.at(index)->setChecked(m_items.at(index).first == m_selection);
    m_group->setExclusive(true);
}

} // namespace tokala
