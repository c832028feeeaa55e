/*
 * Paints a card header on one line inset from the card's edges: the entry count right-aligned, and
 * the title in the group's tint filling the space to its left.
 */
#include "panel/SectionCard.h"

#include "panel/PanelListModel.h"
#include "panel/PanelWidgets.h"
#include "panel/RowPaint.h"

namespace tokala::SectionCard {
namespace {
constexpr int inset = 6;
constexpr int top = 8;
constexpr int lineHeight = 16;
constexpr int gap = 8;
} // namespace

void paintHeader(const RowCanvas &canvas)
{
    const QRect line = QRect(canvas.area.left() + inset, canvas.area.top() + top,
        canvas.area.width() - 2 * inset, lineHeight);
    const QString count = canvas.model.detailText(canvas.row);
    // Capped at half the line, so a long count never leaves the title less than half; the title
    // stops `gap` pixels before the count.
    const int countWidth = RowPaint::width(canvas.fonts.caption, count, line.width() / 2);
    RowPaint::line(canvas, line, count, canvas.fonts.caption, Style::tertiaryText,
        Qt::AlignRight | Qt::AlignVCenter);
    RowPaint::line(canvas, line.adjusted(0, 0, -(countWidth + gap), 0), canvas.row.text,
        canvas.fonts.calloutSemibold, PanelWidgets::colour(canvas.row.tint));
}

} // namespace tokala::SectionCard
