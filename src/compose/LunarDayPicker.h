#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace tokala {

// Picks a month and a day of the Chinese lunar calendar by name: a grid of the twelve months
// (正月 … 腊月) over a grid of the thirty days (初一 … 三十). Choosing a month only marks it;
// choosing a day completes the choice. The arrow keys move within a grid, Space or Return
// chooses.
class LunarDayPicker final : public QWidget
{
    Q_OBJECT

public:
    explicit LunarDayPicker(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LunarDayPicker)

    // Marks month 1…12 and day 1…30 (nothing for a number outside); emits nothing.
    void setMonthDay(int month, int day);
    [[nodiscard]] int month() const { return m_month; }
    [[nodiscard]] int day() const { return m_day; }

    [[nodiscard]] QAbstractButton *monthButton(int month) const;
    [[nodiscard]] QAbstractButton *dayButton(int day) const;

    // Whether `day` of lunar `month` can be written as a day of the Gregorian calendar with the
    // same numbers, which is how the choice is kept: every day but the 30th of the second month.
    [[nodiscard]] static bool isChoosable(int month, int day);

Q_SIGNALS:
    // The user chose `day` of `month`.
    void monthDayChosen(int month, int day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseMonth(int month);
    void chooseDay(int day);
    void showChoice();
    // Moves the focus from `from` by `key` within its grid; false for a key that is no arrow.
    bool moveFocus(QAbstractButton *from, int key);

    int m_month = 0;
    int m_day = 0;
    QButtonGroup *m_months = nullptr;
    QButtonGroup *m_days = nullptr;
};

} // namespace tokala
