#pragma once

#include "service/DayKey.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QFrame;

namespace tokala {

class CalendarView;
class LunarDayPicker;
class ReminderStore;

// A button showing a day ("2026 年 3 月 5 日  周四") that opens a month calendar below it; choosing
// a day there sets the date-time to the start of that day. For a lunar date the popover offers
// lunar months and days instead and the button reads e.g. "八月初八": the month and day numbers of
// the date-time stand for the lunar month and day, no conversion between calendars takes place.
//
// The form names the field after its caption (setAccessibleName); the day text is its
// description. Space, Return or Alt+Down open the popover, Escape or a click outside closes it.
class DateField final : public QWidget
{
    Q_OBJECT

public:
    explicit DateField(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(DateField)

    // Shows `dateTime`; emits nothing.
    void setDateTime(const QDateTime &dateTime);
    [[nodiscard]] QDateTime dateTime() const { return m_dateTime; }
    // The earliest day the calendar lets the user choose; none: no limit.
    void setMinDay(std::optional<DayKey> minDay);
    [[nodiscard]] const std::optional<DayKey> &minDay() const { return m_minDay; }
    void setLunar(bool lunar);
    [[nodiscard]] bool isLunar() const { return m_lunar; }
    // Where the calendar finds holiday names; nullptr: none.
    void setStore(const ReminderStore *store);

    // What the button shows: the day text, or the lunar text of a lunar date.
    [[nodiscard]] QString text() const;
    // "2026 年 3 月 5 日  周四" (two spaces before the weekday), from the day in the device's time
    // zone; the bare "yyyy-MM-dd" text when the day has no three numbers.
    [[nodiscard]] static QString dayText(const QDateTime &dateTime);
    // The month and day numbers read as a lunar month and day: "八月初八". The day text when they
    // name none.
    [[nodiscard]] static QString lunarText(const QDateTime &dateTime);

    [[nodiscard]] bool isOpen() const;
    void setOpen(bool open);
    // The popover and what it holds.
    [[nodiscard]] QFrame *popover() const { return m_popover; }
    [[nodiscard]] CalendarView *calendar() const { return m_calendar; }
    [[nodiscard]] LunarDayPicker *lunarPicker() const { return m_lunarPicker; }

Q_SIGNALS:
    // The user chose a day.
    void dateTimeChanged(const QDateTime &dateTime);

protected:
    [[nodiscard]] QSize sizeHint() const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseDay(const DayKey &day);
    void chooseLunar(int month, int day);
    void choose(QDate day);
    void placePopover();

    QDateTime m_dateTime;
    std::optional<DayKey> m_minDay;
    bool m_lunar = false;
    bool m_pressed = false;
    QFrame *m_popover = nullptr;
    CalendarView *m_calendar = nullptr;
    LunarDayPicker *m_lunarPicker = nullptr;
};

} // namespace tokala
