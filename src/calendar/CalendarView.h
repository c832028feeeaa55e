#pragma once

#include "calendar/CalendarDay.h"
#include "service/DayKey.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace tokala {

class CalendarGrid;
class ReminderStore;

// The month grid with its month bar: 42 days from the Sunday on or before the 1st, each with its
// number and its holiday or lunar label, the chosen day, today and the days with reminders
// marked. The panel's calendar and the date fields' popover.
class CalendarView final : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarView(QWidget *parent = nullptr);
    ~CalendarView() override;
    Q_DISABLE_COPY_MOVE(CalendarView)

    // Marks and holiday labels; nullptr: none.
    void setStore(const ReminderStore *store);
    void setShowsDots(bool showsDots);
    // Days before it cannot be chosen.
    void setMinDay(std::optional<DayKey> minDay);
    // Does not emit.
    void setSelected(const DayKey &day);
    [[nodiscard]] const DayKey &selected() const { return m_selected; }
    // Any instant in the month to show.
    void setAnchor(const QDateTime &anchor);
    [[nodiscard]] QDateTime anchor() const { return m_anchor; }
    // Redraws the days against today; for a caller whose day may have turned.
    void refresh();

    // The painted days, and where `day` is in it (empty when not shown).
    [[nodiscard]] CalendarGrid *grid() const { return m_grid; }
    [[nodiscard]] QRect dayRect(const DayKey &day) const;
    // How `day` is drawn; nothing when not shown.
    [[nodiscard]] std::optional<CalendarDay> dayState(const DayKey &day) const;
    // Gives the grid the keyboard on `day`, when shown.
    void focusDay(const DayKey &day);

    // The ink ring's seed: DJB2 of the key's UTF-8 bytes.
    [[nodiscard]] static quint64 seed(const DayKey &day);
    // The 42 days of the month of `anchor` (device time zone).
    [[nodiscard]] static QList<DayKey> days(const QDateTime &anchor);
    // "2026 年 5 月".
    [[nodiscard]] static QString monthTitle(const QDateTime &anchor);

Q_SIGNALS:
    // The user chose a day (in the grid or 今天).
    void selectedChanged(const DayKey &day);

private:
    [[nodiscard]] QWidget *makeMonthBar();
    [[nodiscard]] QWidget *makeWeekHeader();
    void shift(int months);
    void goToToday();
    void choose(DayKey day);

    QPointer<const ReminderStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    bool m_showsDots = false;
    std::optional<DayKey> m_minDay;
    DayKey m_selected;
    QDateTime m_anchor;
    QLabel *m_title = nullptr;
    CalendarGrid *m_grid = nullptr;
};

} // namespace tokala
