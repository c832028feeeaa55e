/*
 * Paints one line of the holiday and solar-term card: a tinted symbol at the left, the day
 * right-aligned, and the name in the space left between them.
 */
#include "panel/HolidayCard.h"

#include "panel/PanelListModel.h"
#include "panel/RowPaint.h"
#include "ui/Style.h"

namespace tokala::HolidayCard {
namespace {
constexpr int inset = 6;
constexpr int symbolSide = 14;
constexpr int gap = 8;
// Solar terms follow the seasons: a leaf in green.
constexpr QColor leafGreen {0x34, 0xc7, 0x59};
} // namespace

void paintLine(const RowCanvas &canvas)
{
    const QRect line = canvas.area.adjusted(inset, 0, -inset, 0);
    const QString symbol = canvas.model.symbolName(canvas.row);
    // Any symbol other than the holiday one, such as the solar term's, is tinted leafGreen.
    const bool holiday = symbol == u"party.popper.fill";
    // The symbol's top is the line's middle minus half the side, plus one: for a line centred at y
    // = 13 that is 13 − 7 + 1 = 7.
    RowPaint::symbol(canvas, symbol, symbolSide, holiday ? Style::orange : leafGreen,
        QPoint(line.left(), line.center().y() - symbolSide / 2 + 1));
    const QRect text = line.adjusted(symbolSide + gap, 0, 0, 0);
    const QString day = canvas.model.detailText(canvas.row);
    const int dayWidth = RowPaint::width(canvas.fonts.caption, day, text.width() / 2);
    RowPaint::line(canvas, text, day, canvas.fonts.caption, Style::secondaryText,
        Qt::AlignRight | Qt::AlignVCenter);
    // The name's rectangle ends dayWidth plus gap short of the right edge, so it cannot run under
    // the day.
    RowPaint::line(canvas, text.adjusted(0, 0, -(dayWidth + gap), 0), canvas.row.text,
        canvas.fonts.body, Style::primaryText);
}

} // namespace tokala::HolidayCard
