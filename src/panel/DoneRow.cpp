/*
 * Paints a completed row: the row's symbol at the left, its day right-aligned in the caption font,
 * and the title in the body font filling what is left.
 */
#include "panel/DoneRow.h"

#include "panel/PanelListModel.h"
#include "panel/RowPaint.h"
#include "ui/Style.h"

namespace tokala::DoneRow {
namespace {
constexpr int left = 8;
constexpr int right = 10;
constexpr int symbolSide = 16;
constexpr int gap = 8;
} // namespace

void paint(const RowCanvas &canvas)
{
    const QRect &area = canvas.area;
    RowPaint::symbol(canvas, canvas.model.symbolName(canvas.row), symbolSide, Style::tertiaryText,
        QPoint(area.left() + left, area.center().y() - symbolSide / 2 + 1));
    const int textX = area.left() + left + symbolSide + gap;
    const QRect text(textX, area.top(), area.right() - right - textX, area.height());
    const QString day = canvas.model.detailText(canvas.row);
    const int dayWidth = RowPaint::width(canvas.fonts.caption, day, text.width() / 2);
    RowPaint::line(canvas, text, day, canvas.fonts.caption, Style::tertiaryText,
        Qt::AlignRight | Qt::AlignVCenter);
    // The title's area ends the day's width plus a gap before the right edge; when the day has no
    // width the title keeps the whole area.
    RowPaint::line(canvas, text.adjusted(0, 0, dayWidth > 0 ? -(dayWidth + gap) : 0, 0),
        canvas.row.text, canvas.fonts.body, Style::secondaryText);
}

} // namespace tokala::DoneRow
