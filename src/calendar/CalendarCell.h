#pragma once

#include "service/DayKey.h"

#include <QAbstractButton>
#include <QColor>

namespace tokala {

// One day of the month grid: its number, the holiday or lunar label beneath, the selection or
// today background and the ink ring of a day with reminders. A button, so that it takes the
// keyboard and a screen reader reads it ("5月7日 初一").
class CalendarCell final : public QAbstractButton
{
    Q_OBJECT

public:
    struct State {
        DayKey day;
        QString label; // the holiday, else the lunar label
        bool inMonth = false;
        bool isToday = false;
        bool isSelected = false;
        bool isRed = false; // a weekend or a holiday
        bool isDisabled = false;
        bool hasRing = false; // marks, inside the shown month, not today

        friend bool operator==(const State &, const State &) = default;
    };

    explicit CalendarCell(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CalendarCell)

    // Repaints only when something changed.
    void setState(State state);
    [[nodiscard]] const State &state() const { return m_state; }

    // How the cell is drawn: the opacity of all of it and the colour of the day number.
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] QColor dayColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBackground(QPainter &painter) const;
    void paintRing(QPainter &painter) const;
    void paintTexts(QPainter &painter) const;

    State m_state;
};

} // namespace tokala
