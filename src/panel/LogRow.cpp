/*
 * Paints one delivery-log row: a symbol at top left, the reminder's title beside it, and beneath
 * the title a caption line with the detail text followed, when there is any, by the failure text
 * in red.
 */
#include "panel/LogRow.h"

#include "panel/PanelListModel.h"
#include "panel/RowPaint.h"
#include "ui/Brand.h"
#include "ui/Style.h"

namespace tokala::LogRow {
namespace {
constexpr int left = 8;
constexpr int top = 7;
constexpr int right = 10;
constexpr int symbolSide = 15;
constexpr int gap = 8;
constexpr int titleHeight = 17;
constexpr int subtitleHeight = 14;
} // namespace

void paint(const RowCanvas &canvas)
{
    const QRect &area = canvas.area;
    RowPaint::symbol(canvas, canvas.model.symbolName(canvas.row), symbolSide, Brand::light,
        QPoint(area.left() + left, area.top() + top + 1));
    const int textX = area.left() + left + symbolSide + gap;
    const int textWidth = area.right() - right - textX;
    const QRect title(textX, area.top() + top, textWidth, titleHeight);
    RowPaint::line(canvas, title, canvas.row.text, canvas.fonts.body, Style::primaryText);

    const QRect subtitle(textX, title.bottom() + 3, textWidth, subtitleHeight);
    const int used = RowPaint::line(canvas, subtitle, canvas.model.detailText(canvas.row),
        canvas.fonts.caption, Style::secondaryText);
    // The failure text starts after the detail text plus a gap, using the width RowPaint::line
    // returned; when that width is zero it starts at the subtitle's left edge.
    if (const QString failure = canvas.model.badgeText(canvas.row); !failure.isEmpty()) {
        RowPaint::line(canvas, subtitle.adjusted(used > 0 ? used + gap : 0, 0, 0, 0), failure,
            canvas.fonts.caption, Style::red);
    }
}

} // namespace tokala::LogRow
