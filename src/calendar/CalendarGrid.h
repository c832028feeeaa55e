#pragma once

#include "calendar/CalendarDay.h"

#include <QList>
#include <QWidget>

namespace tokala {

// The 42 days of the month grid, painted by one widget: 7 columns spread as a grid layout
// spreads them, 6 rows. One stop for Tab; the arrow keys move the focused day, Space and Return
// choose it, a click chooses the day under it. A screen reader sees each day as a button.
class CalendarGrid final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columns = 7;
    static constexpr int rows = 6;
    static constexpr int dayCount = columns * rows;

    explicit CalendarGrid(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CalendarGrid)

    // The 42 days; repaints only the ones that changed.
    void setDays(const QList<CalendarDay> &days);
    [[nodiscard]] const QList<CalendarDay> &days() const { return m_days; }
    // -1 when the day is not shown.
    [[nodiscard]] int indexOf(const DayKey &day) const;
    [[nodiscard]] QRect dayRect(int index) const;
    // -1 outside every day.
    [[nodiscard]] int indexAt(QPoint point) const;

    // The day the keyboard is on; drawn faintly filled while the grid has the focus.
    [[nodiscard]] int focusedIndex() const { return m_focused; }
    void setFocusedIndex(int index);
    // Chooses the day unless it is disabled.
    void choose(int index);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(const DayKey &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The selected day if shown, else the first enabled day of the month.
    [[nodiscard]] int startIndex() const;
    void paintDay(QPainter &painter, int index) const;
    void tellFocus() const;

    QList<CalendarDay> m_days;
    int m_focused = 0;
    int m_pressed = -1;
};

} // namespace tokala
