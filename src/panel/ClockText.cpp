/*
 * Shows the clock's hms text and sets it again on each nowChanged. While shown it counts as one
 * watcher of the clock, through setWatching, which pairs each addWatcher with a single
 * removeWatcher. sizeHint and paintEvent both lay the characters out in cells from cellWidth, so
 * the drawn text fills exactly the hinted width.
 */
#include "panel/ClockText.h"

#include "panel/PanelWidgets.h"
#include "time/BeijingClock.h"
#include "ui/Style.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tokala {

ClockText::ClockText(int size, std::optional<QColor> colour, BeijingClock &clock, QWidget *parent)
    : QLabel(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("header.clock"));
    QFont face = Style::font(Style::TextSize::body);
    face.setPixelSize(size);
    face.setWeight(QFont::Medium);
    setFont(face);
    PanelWidgets::setTextColour(this, colour.value_or(Style::primaryText));
    connect(&m_clock, &BeijingClock::nowChanged, this, &ClockText::follow);
    // The text is set at once so sizeHint holds a real width before the first tick.
    follow();
}

ClockText::~ClockText()
{
    // A widget destroyed while still shown removes its watcher here, keeping the clock's count
    // balanced.
    setWatching(false);
}

void ClockText::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    setWatching(true);
}

void ClockText::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    setWatching(false);
}

void ClockText::setWatching(bool watching)
{
    // Repeated shows or hides change nothing, so add and remove stay paired.
    if (watching == m_watching)
        return;
    m_watching = watching;
    if (watching)
        m_clock.addWatcher();
    else
        m_clock.removeWatcher();
}

void ClockText::follow()
{
    setText(m_clock.hms());
}

int ClockText::cellWidth(QChar character) const
{
    const QFontMetrics metrics = fontMetrics();
    if (!character.isDigit())
        return metrics.horizontalAdvance(character);
    int widest = 0;
    // The widest of the ten digits, measured again on each call.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

QSize ClockText::sizeHint() const
{
    int width = 0;
    for (const QChar character : text())
        width += cellWidth(character);
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(),
        fontMetrics().height() + margins.top() + margins.bottom()};
}

void ClockText::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The text block, sized from the hint without margins, is aligned inside the contents
    // rectangle by the label's alignment.
    const QSize textSize = sizeHint().shrunkBy(contentsMargins());
    QRect cell = QStyle::alignedRect(layoutDirection(), alignment(), textSize, contentsRect());
    for (const QChar character : text()) {
        // Each character is centred in its own cell, and cells advance left to right.
        cell.setWidth(cellWidth(character));
        painter.drawText(cell, Qt::AlignCenter, QString(character));
        cell.translate(cell.width(), 0);
    }
}

} // namespace tokala
