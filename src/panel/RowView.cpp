/*
 * Paints a pending-reminder row from fixed offsets inside its area: the complete circle, the
 * kind's symbol, the title, then below it the date line and an optional badge. circleRect and
 * completeRect are shared so the list's click handling uses the same geometry paint draws with.
 * The date line's colour and weight come from dateLook, and the badge starts where the drawn date
 * text ended.
 */
#include "panel/RowView.h"

#include "panel/PanelListModel.h"
#include "panel/PanelWidgets.h"
#include "panel/RowPaint.h"
#include "ui/Brand.h"

#include <QPainter>

namespace tokala::RowView {
namespace {

constexpr int left = 8;
constexpr int top = 7;
constexpr int right = 10;
constexpr int completeSide = 18;
constexpr int typeSide = 15;
constexpr int gap = 8;
constexpr int titleHeight = 17;
constexpr int dateHeight = 14;
constexpr int badgeGap = 6;
constexpr int badgePadding = 5;

// `limit` is the room left on the date line; the text gets that less both paddings, and when
// nothing fits no badge is drawn.
void paintBadge(const RowCanvas &canvas, const QString &text, int x, int y, int limit)
{
    const int textWidth = RowPaint::width(canvas.fonts.caption2, text, limit - 2 * badgePadding);
    if (textWidth <= 0)
        return;
    // The badge is as tall as the date line and as wide as its text plus 5 px on each side.
    const QRect badge(x, y, textWidth + 2 * badgePadding, dateHeight);
    canvas.painter.save();
    canvas.painter.setRenderHint(QPainter::Antialiasing);
    canvas.painter.setPen(Qt::NoPen);
    canvas.painter.setBrush(PanelWidgets::faded(Brand::primary, 0.1));
    canvas.painter.drawRoundedRect(QRectF(badge), 6, 6);
    canvas.painter.restore();
    RowPaint::line(canvas, badge.adjusted(badgePadding, 0, -badgePadding, 0), text,
        canvas.fonts.caption2, PanelWidgets::faded(Brand::primary, 0.8));
}

} // namespace

QRect circleRect(const QRect &area)
{
    // For an area at (0, 0) the circle is 18 × 18 at (8, 7).
    return {area.left() + left, area.top() + top, completeSide, completeSide};
}

DateLook dateLook(bool dueToday)
{
    if (dueToday)
        return {Style::orange, QFont::DemiBold};
    return {Style::secondaryText, QFont::Normal};
}

QRect completeRect(const QRect &area)
{
    // 4 px larger on every side: 26 × 26 at (4, 3) for an area at (0, 0).
    return circleRect(area).adjusted(-4, -4, 4, 4);
}

void paint(const RowCanvas &canvas)
{
    const QRect &area = canvas.area;
    const QRect circle = circleRect(area);
    if (canvas.hovering)
        RowPaint::symbol(canvas, QStringLiteral("checkmark.circle.fill"), completeSide,
            Brand::primary, circle.topLeft());
    else
        RowPaint::symbol(
            canvas, QStringLiteral("circle"), completeSide, Style::tertiaryText, circle.topLeft());

    // QRect::right() is the last pixel inside, so + 1 is the first one after the circle; at left 0
    // this gives 8 + 18 + 8 = 34.
    const int typeX = circle.right() + 1 + gap;
    RowPaint::symbol(canvas, canvas.model.symbolName(canvas.row), typeSide, Brand::light,
        QPoint(typeX, area.top() + top + 1));

    // Continuing the example: 34 + 15 + 8 = 57; with a 300 px wide area the text gets 299 − 10 −
    // 57 = 232 px.
    const int textX = typeX + typeSide + gap;
    const int textWidth = area.right() - right - textX;
    const QRect title(textX, area.top() + top, textWidth, titleHeight);
    RowPaint::line(canvas, title, canvas.row.text, canvas.fonts.body, Style::primaryText);

    const DateLook look = dateLook(canvas.model.dueToday(canvas.row));
    QFont font = canvas.fonts.caption;
    font.setWeight(look.weight);
    // Three pixels under the title: title.bottom() is top + 7 + 16, so the date starts 26 px below
    // the area's top.
    const QRect date(textX, title.bottom() + 3, textWidth, dateHeight);
    const int used
        = RowPaint::line(canvas, date, canvas.model.detailText(canvas.row), font, look.colour);
    if (const QString badge = canvas.model.badgeText(canvas.row); !badge.isEmpty()) {
        // `used` is the elided date width, so the badge follows the text actually drawn and only
        // gets what is left up to the line's right edge.
        const int x = date.left() + used + badgeGap;
        paintBadge(canvas, badge, x, date.top(), date.right() - x);
    }
}

} // namespace tokala::RowView
