/*
 * Lays items out in rows. Each item keeps its size hint and starts a new row when it would pass
 * the right edge. heightForWidth and setGeometry both go through arrange, one only measuring and
 * the other also placing, so the height a parent asks for matches the placement. The layout holds
 * its QLayoutItems in m_items and deletes them when it is destroyed.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

namespace tokala {

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    // No margins by default, so the rows start at the parent's edges.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt removes each item from the vector before it is deleted, so the loop ends once the
    // vector is empty.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Out-of-range indexes give nullptr, which QLayout treats as the end of its items.
    return index >= 0 && index < count() ? m_items.at(size_t(index)) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = m_items.at(size_t(index));
    m_items.erase(m_items.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the widest and the tallest visible item, since any one item may stand alone
    // on a row.
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Only an item that is not first on its row wraps, so an item wider than the area sits
        // alone on its row and runs past the right edge.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // Measured from the rect's top, with both margins included. Example: two rows of height 20,
    // spacing 6, from y 0 and no margins: the second row starts at 26, giving 26+20 = 46.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace tokala
