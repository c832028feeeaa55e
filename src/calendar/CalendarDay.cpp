/*
 * Derives a day's drawing and its spoken name from its flags.
 */
#include "calendar/CalendarDay.h"

#include "ui/Style.h"

namespace tokala {
namespace {

constexpr qreal disabledOpacity = 0.3;
constexpr qreal outsideOpacity = 0.4;

} // namespace

qreal CalendarDay::opacity() const
{
    // Disabled wins over outside the month: 0.3, else 0.4 outside and 1 inside.
    if (isDisabled)
        return disabledOpacity;
    return inMonth ? 1.0 : outsideOpacity;
}

QColor CalendarDay::dayColor() const
{
    // Selected is white first; outside the month even a red day is secondary.
    if (isSelected)
        return Qt::white;
    if (!inMonth)
        return Style::secondaryText;
    return isRed ? Style::red : Style::primaryText;
}

QString CalendarDay::spokenName() const
{
    const QDate date = day.date();
    // An invalid date falls back to the key's text.
    const QString name = date.isValid()
        ? QStringLiteral("%1月%2日").arg(date.month()).arg(date.day())
        : day.text();
    return label.isEmpty() ? name : name + u' ' + label;
}

} // namespace tokala
