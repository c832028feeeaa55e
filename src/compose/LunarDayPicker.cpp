/*
 * Shows a grid of lunar months over a grid of lunar days and keeps the chosen pair in m_month and
 * m_day, where 0 means nothing is chosen. A click reaches chooseMonth or chooseDay through
 * idClicked. Each updates the pair and calls showChoice, which checks the matching buttons and
 * disables any day the month cannot take. Only a choosable pair emits monthDayChosen. An event
 * filter on every button turns arrow keys into focus moves within a grid, skipping disabled
 * buttons.
 */
#include "compose/LunarDayPicker.h"

#include "calendar/LunarCalendar.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

// Width of the month grid: twelve months fill three rows of four. moveFocus also uses it as the
// Up/Down step in that grid.
constexpr int monthColumns = 4;
// Width of the day grid: thirty days fill five rows of six, so Up or Down from day 9 lands on day
// 3 or day 15.
constexpr int dayColumns = 6;

// Builds a small grey heading by setting the WindowText role of the label's palette to
// Style::secondaryText.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Style::font(Style::TextSize::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Style::secondaryText);
    label->setPalette(palette);
    return label;
}

// A grid of checkable buttons for the values 1…`count`, named by `name`.
QGridLayout *buttonGrid(QButtonGroup *group, int count, int columns, QString (*name)(int),
    const QString &objectPrefix, QWidget *parent)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    for (int value = 1; value <= count; ++value) {
        auto *button = new QToolButton(parent);
        button->setObjectName(objectPrefix + QString::number(value));
        button->setText(name(value));
        button->setAccessibleName(button->text());
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Style::font(Style::TextSize::callout));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The value is the button's id, so ids start at 1 and id 0 names no button. The cell
        // follows from it: day 7 in six columns sits at row 1, column 0.
        group->addButton(button, value);
        grid->addWidget(button, (value - 1) / columns, (value - 1) % columns);
    }
    return grid;
}

// Checks the button of `id` in `group`, or none.
void checkOnly(QButtonGroup *group, int id)
{
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted while each
    // button is set. With id 0 this leaves every button unchecked.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(group->id(button) == id);
    group->setExclusive(true);
}

} // namespace

LunarDayPicker::LunarDayPicker(QWidget *parent)
    : QWidget(parent)
    , m_months(new QButtonGroup(this))
    , m_days(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("lunarDayPicker"));
    setAccessibleName(QStringLiteral("农历日期"));
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 4px 0;"
                                 " color: %1; background: transparent; }"
                                 "QToolButton:hover, QToolButton:focus { background: %2; }"
                                 "QToolButton:checked { background: %3; color: white; }"
                                 "QToolButton:disabled { color: %4; }")
                      .arg(Style::primaryText.name(), Style::controlBackground.name(),
                          Brand::primary.name(), Style::tertiaryText.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(caption(QStringLiteral("农历月"), this));
    column->addLayout(buttonGrid(m_months, 12, monthColumns, &LunarCalendar::monthName,
        QStringLiteral("lunar.month."), this));
    column->addWidget(caption(QStringLiteral("农历日"), this));
    column->addLayout(buttonGrid(
        m_days, 30, dayColumns, &LunarCalendar::dayName, QStringLiteral("lunar.day."), this));
    for (QAbstractButton *button : m_months->buttons() + m_days->buttons())
        button->installEventFilter(this);
    connect(m_months, &QButtonGroup::idClicked, this, &LunarDayPicker::chooseMonth);
    connect(m_days, &QButtonGroup::idClicked, this, &LunarDayPicker::chooseDay);
    // Starts with month and day 0, so nothing is checked and every day is enabled.
    showChoice();
}

void LunarDayPicker::setMonthDay(int month, int day)
{
    // Each number is checked on its own; one out of range becomes 0, which marks no button.
    m_month = month >= 1 && month <= 12 ? month : 0;
    m_day = day >= 1 && day <= 30 ? day : 0;
    showChoice();
}

QAbstractButton *LunarDayPicker::monthButton(int month) const
{
    return m_months->button(month);
}

QAbstractButton *LunarDayPicker::dayButton(int day) const
{
    return m_days->button(day);
}

bool LunarDayPicker::isChoosable(int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= 30 && !(month == 2 && day == 30);
}

bool LunarDayPicker::eventFilter(QObject *watched, QEvent *event)
{
    // A button of a group would choose its neighbour on an arrow key; here the keys only move.
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only unmodified arrow keys are taken; a key with modifiers, or any other key, goes on to
        // the base class.
        if (button != nullptr && key->modifiers() == Qt::NoModifier
            && moveFocus(button, key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool LunarDayPicker::moveFocus(QAbstractButton *from, int key)
{
    QButtonGroup *group = from->group();
    const int columns = group == m_months ? monthColumns : dayColumns;
    int step = 0;
    switch (key) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -columns;
        break;
    case Qt::Key_Down:
        step = columns;
        break;
    default:
        return false;
    }
    // Steps past disabled buttons until an enabled one is found or the id leaves the group. Under
    // month 2, Down from day 24 passes the disabled day 30 and reaches 36, which has no button, so
    // the focus stays. An arrow is consumed even when nothing moves.
    for (int id = group->id(from) + step; group->button(id) != nullptr; id += step) {
        if (group->button(id)->isEnabled()) {
            group->button(id)->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void LunarDayPicker::chooseMonth(int month)
{
    m_month = month;
    // Drops a day the new month cannot have: day 30, then month 2, leaves day 0.
    if (!isChoosable(m_month, m_day))
        m_day = 0;
    showChoice();
}

void LunarDayPicker::chooseDay(int day)
{
    m_day = day;
    showChoice();
    // Emits only for a choosable pair, so a day picked before any month is merely marked.
    if (isChoosable(m_month, m_day))
        Q_EMIT monthDayChosen(m_month, m_day);
}

void LunarDayPicker::showChoice()
{
    checkOnly(m_months, m_month);
    checkOnly(m_days, m_day);
    for (QAbstractButton *button : m_days->buttons())
        button->setEnabled(m_month == 0 || isChoosable(m_month, m_days->id(button)));
}

} // namespace tokala
