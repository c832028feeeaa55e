#pragma once

#include "service/DayKey.h"

#include <QColor>
#include <QString>

namespace tokala {

// What one day of the month grid shows: its number, the holiday or lunar label beneath, the
// selection or today background and the ink ring of a day with reminders.
struct CalendarDay {
    DayKey day;
    QString label; // the holiday, else the lunar label
    bool inMonth = false;
    bool isToday = false;
    bool isSelected = false;
    bool isRed = false; // a weekend or a holiday
    bool isDisabled = false;
    bool hasRing = false; // marks, inside the shown month, not today

    // How the day is drawn: the opacity of all of it and the colour of its number.
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] QColor dayColor() const;
    // What a screen reader says: "5月7日 初一", or without the label when there is none.
    [[nodiscard]] QString spokenName() const;

    friend bool operator==(const CalendarDay &, const CalendarDay &) = default;
};

} // namespace tokala
