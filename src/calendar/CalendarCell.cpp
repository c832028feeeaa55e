/*
 * Draws one day of a month grid as a button. It shows a rounded fill for a selected, today or
 * focused day, an optional hand-drawn ring from InkCircle, and the day number above a small label.
 * setState takes a whole State and, only when it differs, updates the object name, accessible name
 * and enabled state and repaints. paintEvent sets one overall opacity, then paints background,
 * ring and texts in that order, so the texts sit on top.
 */
#include "calendar/CalendarCell.h"

#include "calendar/CalendarView.h"
#include "calendar/InkCircle.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QPainter>

namespace tokala {
namespace {

// Painter opacity for the whole cell; being disabled wins over being outside the month.
constexpr qreal disabledOpacity = 0.3;
constexpr qreal outsideOpacity = 0.4;
// Alpha of today's fill; a focused cell uses half of it, 0.05.
constexpr qreal todayFill = 0.1;
constexpr qreal cornerRadius = 8;
constexpr qreal ringWidth = 1.3;
constexpr qreal ringOpacity = 0.72;
constexpr qreal selectedRingOpacity = 0.9;
constexpr qreal dayPixels = 12.5;
constexpr qreal labelPixels = 8;

// Converts pixels to points at 96 dpi: 12.5 pixels become 9.375 points, and 8 become 6.
QFont fontOfPixels(qreal pixels)
{
    QFont font;
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// "5月7日 初一", or without the label when there is none.
QString spokenName(const CalendarCell::State &state)
{
    const QDate date = state.day.date();
    // An invalid date falls back to the day's text as it stands.
    const QString day = date.isValid()
        ? QStringLiteral("%1月%2日").arg(date.month()).arg(date.day())
        : state.day.text();
    return state.label.isEmpty() ? day : day + u' ' + state.label;
}

} // namespace

CalendarCell::CalendarCell(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CalendarCell::setState(State state)
{
    // Skipping an unchanged state avoids renaming, re-announcing and repainting.
    if (state == m_state)
        return;
    m_state = std::move(state);
    setObjectName(QStringLiteral("calendar.day.") + m_state.day.text());
    setAccessibleName(spokenName(m_state));
    // A disabled cell takes no clicks and draws at 0.3 opacity.
    setEnabled(!m_state.isDisabled);
    update();
}

qreal CalendarCell::opacity() const
{
    if (m_state.isDisabled)
        return disabledOpacity;
    return m_state.inMonth ? 1.0 : outsideOpacity;
}

QColor CalendarCell::dayColor() const
{
    // White stands out on the solid primary fill of a selected cell.
    if (m_state.isSelected)
        return Qt::white;
    if (!m_state.inMonth)
        return Style::secondaryText;
    return m_state.isRed ? Style::red : Style::primaryText;
}

QSize CalendarCell::sizeHint() const
{
    return {40, 34};
}

QSize CalendarCell::minimumSizeHint() const
{
    return {28, 34};
}

void CalendarCell::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    paintBackground(painter);
    paintRing(painter);
    paintTexts(painter);
}

void CalendarCell::paintBackground(QPainter &painter) const
{
    QColor fill;
    // Selection wins over today, and today over focus; a cell with none of these gets no fill.
    if (m_state.isSelected)
        fill = Brand::primary;
    else if (m_state.isToday)
        fill = withAlpha(Brand::primary, todayFill);
    else if (hasFocus())
        fill = withAlpha(Brand::primary, todayFill / 2);
    if (!fill.isValid())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Inset by one pixel on every side so that neighbouring cells' fills do not touch.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
}

void CalendarCell::paintRing(QPainter &painter) const
{
    if (!m_state.hasRing)
        return;
    // On the selected fill the ring turns white so that it stays visible.
    const QColor color = m_state.isSelected ? withAlpha(Qt::white, selectedRingOpacity)
                                            : withAlpha(Style::red, ringOpacity);
    painter.setPen(QPen(color, ringWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A square just inside the cell's shorter side: a 40×34 cell gets a 32×32 ring centred in it.
    const qreal side = std::min(width(), height()) - 2;
    QRectF bounds(0, 0, side, side);
    bounds.moveCenter(QRectF(rect()).center());
    painter.drawPath(InkCircle(CalendarView::seed(m_state.day)).path(bounds));
}

void CalendarCell::paintTexts(QPainter &painter) const
{
    // The text area loses 3 pixels at top and bottom; the upper 60% holds the day number and the
    // rest the label, so a 34-high cell gives 16.8 and 11.2 pixels.
    const QRectF area = QRectF(rect()).adjusted(0, 3, 0, -3);
    const QRectF upper(area.left(), area.top(), area.width(), area.height() * 0.6);
    const QRectF lower(area.left(), upper.bottom(), area.width(), area.height() - upper.height());
    painter.setFont(fontOfPixels(dayPixels));
    painter.setPen(dayColor());
    // The last two characters of the day's text read as a number, so "07" shows as 7.
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom,
        QString::number(QStringView(m_state.day.text()).right(2).toInt()));
    painter.setFont(fontOfPixels(labelPixels));
    // On a selected cell the label turns white, like the day number.
    painter.setPen(m_state.isSelected ? QColor(Qt::white) : Style::secondaryText);
    painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, m_state.label);
}

} // namespace tokala
