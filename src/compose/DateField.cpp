/*
 * Shows a date as a painted button that owns a popup frame. The frame is a stacked layout holding
 * a month calendar and a lunar day picker. setOpen() selects the page that matches the lunar flag,
 * fills it from the current date-time, sizes and places the frame, shows it, and moves focus into
 * it. A choice on either page comes back through chooseDay() or chooseLunar(), which close the
 * popover. Both end in choose(), which stores the start of the chosen day and emits
 * dateTimeChanged. A custom accessible interface presents the field as a pressable button.
 */
#include "compose/DateField.h"

#include "calendar/CalendarView.h"
#include "calendar/LunarCalendar.h"
#include "compose/LunarDayPicker.h"
#include "ui/AccessibleFactory.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"
#include "util/Clock.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>

namespace tokala {
namespace {

// Pixel sizes of the button's layout, shared by sizeHint() and paintEvent() so that measuring and
// drawing agree.
constexpr int padding = 10;
constexpr int symbolSize = 14;
constexpr int chevronWidth = 9;
constexpr int gap = 6;

// "%04d-%02d-%02d" of the day in the device's time zone, zeros for an invalid one.
QString dayKeyText(const QDateTime &dateTime)
{
    // An invalid date-time gives an invalid date, and its text becomes "0000-00-00".
    const QDate day = dateTime.toLocalTime().date();
    const auto number = [](int value, int width) {
        return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    };
    return number(day.isValid() ? day.year() : 0, 4) + u'-'
        + number(day.isValid() ? day.month() : 0, 2) + u'-'
        + number(day.isValid() ? day.day() : 0, 2);
}

// The popover: closes on Escape, and by being a popup, on a click outside.
class Popover final : public QFrame
{
public:
    explicit Popover(QWidget *owner)
        : QFrame(owner, Qt::Popup)
    {
        setObjectName(QStringLiteral("datePopover"));
        setAccessibleName(QStringLiteral("选择日期"));
        setFrameShape(QFrame::StyledPanel);
        // A click on the field closes the popover and does not open it again at once.
        setAttribute(Qt::WA_NoMouseReplay);
        setStyleSheet(QStringLiteral("QFrame#datePopover { background: white; border: 1px solid %1;"
                                     " border-radius: 10px; }")
                          .arg(Brand::hairline.name(QColor::HexArgb)));
    }
    Q_DISABLE_COPY_MOVE(Popover)

protected:
    // Escape closes the popover. Every other key goes to QFrame's usual handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

// The field reads as a button named by its caption (or its text when it has none), whose
// description is the day it shows; pressing it opens the popover.
class DateFieldAccessible final : public QAccessibleWidget
{
public:
    explicit DateFieldAccessible(DateField *field)
        : QAccessibleWidget(field, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("dateTimeChanged(QDateTime)"));
    }

    // Name and description fall back to the day text only while no explicit value has been set.
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        const auto *field = static_cast<const DateField *>(widget());
        if (kind == QAccessible::Name && field->accessibleName().isEmpty())
            return field->text();
        if (kind == QAccessible::Description && field->accessibleDescription().isEmpty())
            return field->text();
        return QAccessibleWidget::text(kind);
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList {pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // The press action only ever opens the popover; closing is left to the popover itself.
        if (action == pressAction())
            static_cast<DateField *>(widget())->setOpen(true);
        else
            QAccessibleWidget::doAction(action);
    }
};

} // namespace

// The popover is a child of the field, and the calendar and picker are children of the popover, so
// all three are deleted along with the field.
DateField::DateField(QWidget *parent)
    : QWidget(parent)
    , m_popover(new Popover(this))
    , m_calendar(new CalendarView(m_popover))
    , m_lunarPicker(new LunarDayPicker(m_popover))
{
    useAccessibleInterface<DateField, DateFieldAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Style::font(Style::TextSize::body));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_calendar->setShowsDots(false);
    // The layout is installed on the popover here. setOpen() later reads it back through a
    // static_cast, so it must stay a QStackedLayout.
    auto *pages = new QStackedLayout(m_popover);
    pages->setContentsMargins(6, 6, 6, 6);
    pages->addWidget(m_calendar);
    pages->addWidget(m_lunarPicker);
    connect(m_calendar, &CalendarView::selectedChanged, this, &DateField::chooseDay);
    connect(m_lunarPicker, &LunarDayPicker::monthDayChosen, this, &DateField::chooseLunar);
}

void DateField::setDateTime(const QDateTime &dateTime)
{
    // Only stores and repaints. dateTimeChanged is emitted solely by choose(), so setting a value
    // from code causes no feedback loop.
    m_dateTime = dateTime;
    updateGeometry();
    update();
}

void DateField::setMinDay(std::optional<DayKey> minDay)
{
    m_minDay = std::move(minDay);
    // setOpen() applies the minimum to the calendar again each time the popover opens.
    m_calendar->setMinDay(m_minDay);
}

void DateField::setLunar(bool lunar)
{
    if (lunar == m_lunar)
        return;
    m_lunar = lunar;
    // An open popover shows the page of the old mode, so switching modes closes it. The text width
    // changes too, hence the new geometry.
    setOpen(false);
    updateGeometry();
    update();
}

void DateField::setStore(const ReminderStore *store)
{
    m_calendar->setStore(store);
}

QString DateField::text() const
{
    return m_lunar ? lunarText(m_dateTime) : dayText(m_dateTime);
}

QString DateField::dayText(const QDateTime &dateTime)
{
    // For 2026-03-05 the key is "2026-03-05", the parts are 2026, 3 and 5, and the result is "2026
    // 年 3 月 5 日  周四".
    const QString key = dayKeyText(dateTime);
    const QStringList parts = key.split(u'-');
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        numbers.append(part.toInt(&ok));
        if (!ok)
            return key;
    }
    if (numbers.size() != 3)
        return key;
    return QStringLiteral("%1 年 %2 月 %3 日  ").arg(numbers[0]).arg(numbers[1]).arg(numbers[2])
        + LunarCalendar::weekdayName(DayKey(key));
}

QString DateField::lunarText(const QDateTime &dateTime)
{
    // No conversion happens here: the Gregorian month and day are read as lunar numbers, so 8
    // August gives "八月初八". Day 31 has no name, so such a date falls back to the day text.
    const QDate day = dateTime.toLocalTime().date();
    const QString month = LunarCalendar::monthName(day.month());
    const QString dayName = LunarCalendar::dayName(day.day());
    if (!day.isValid() || month.isEmpty() || dayName.isEmpty())
        return dayText(dateTime);
    return month + dayName;
}

bool DateField::isOpen() const
{
    return m_popover->isVisible();
}

void DateField::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->close();
        return;
    }
    // Relies on the constructor having made a QStackedLayout the popover's layout.
    auto *pages = static_cast<QStackedLayout *>(m_popover->layout());
    const QDate day = m_dateTime.toLocalTime().date();
    if (m_lunar) {
        m_lunarPicker->setMonthDay(day.month(), day.day());
        pages->setCurrentWidget(m_lunarPicker);
    } else {
        m_calendar->setMinDay(m_minDay);
        // The calendar is refreshed from the field on every opening, so what it shows always
        // matches the field at that moment.
        m_calendar->setSelected(DayKey(dayKeyText(m_dateTime)));
        // Without a date-time, the current time from Clock is used instead.
        m_calendar->setAnchor(m_dateTime.isValid() ? m_dateTime : Clock::currentDateTime());
        pages->setCurrentWidget(m_calendar);
    }
    // Sizing comes first because placePopover() reads the popover's size to keep it on screen.
    m_popover->adjustSize();
    placePopover();
    m_popover->show();
    if (m_lunar) {
        // The picker may have no button for the day (nullptr), and then the picker itself takes
        // focus.
        QAbstractButton *current = m_lunarPicker->dayButton(day.day());
        (current != nullptr ? static_cast<QWidget *>(current) : m_lunarPicker)->setFocus();
    } else {
        m_calendar->focusDay(m_calendar->selected());
    }
}

QSize DateField::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The fixed parts add up to 10 + 14 + 6 + 6 + 9 + 10 = 55 pixels around the text.
    const int width = padding + symbolSize + gap + metrics.horizontalAdvance(text()) + gap
        + chevronWidth + padding;
    return {width, std::max(30, metrics.height() + 12)};
}

void DateField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half of the 1.5-pixel focus pen keeps the ring inside the widget, so its edges
    // are not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(hasFocus() ? QPen(Brand::primary, 1.5) : Qt::NoPen);
    painter.setBrush(Style::controlBackground);
    painter.drawRoundedRect(box, 8, 8);

    const int middle = height() / 2;
    painter.drawPixmap(padding, middle - symbolSize / 2,
        Symbols::cachedPixmap(u"calendar", symbolSize, Brand::primary, devicePixelRatioF()));
    const QRect chevron(width() - padding - chevronWidth, 0, chevronWidth, height());
    // The text gets whatever lies between the calendar symbol and the chevron. A narrow field
    // elides it at the right.
    const QRect textBox(padding + symbolSize + gap, 0,
        chevron.left() - gap - (padding + symbolSize + gap), height());
    painter.setPen(isEnabled() ? Style::primaryText : Style::tertiaryText);
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    painter.drawPixmap(chevron.left(), middle - chevronWidth / 2,
        Symbols::cachedPixmap(
            u"chevron.down", chevronWidth, Style::secondaryText, devicePixelRatioF()));
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    // A release without its press comes from the click that closed the popover.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DateField::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a recorded left press and a left release inside the field. A release that
    // arrives without its press therefore opens nothing.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (clicked)
        setOpen(!isOpen());
    event->accept();
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down only counts when Alt is the sole modifier, so Alt+Shift+Down falls through to
    // QWidget.
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        setOpen(true);
        return;
    default:
        if (altDown) {
            setOpen(true);
            return;
        }
        QWidget::keyPressEvent(event);
    }
}

void DateField::chooseDay(const DayKey &day)
{
    // A day before the minimum is ignored and the popover stays open.
    if (m_minDay && day < *m_minDay)
        return;
    const QDate date = day.date();
    // Closing first means the popover is already gone when choose() emits the signal.
    setOpen(false);
    if (date.isValid())
        choose(date);
}

void DateField::chooseLunar(int month, int day)
{
    // The picker's month and day become a Gregorian month and day, in the current year or a later
    // one. For 2/29 asked in 2026 the loop reaches 2028. A pair that no year has, such as 4/31,
    // chooses nothing and leaves the popover open.
    QDate current = m_dateTime.toLocalTime().date();
    if (!current.isValid())
        current = Clock::currentDateTime().date();
    // A 29th of the second month waits for the next leap year.
    for (int year = current.year(); year < current.year() + 8; ++year) {
        const QDate date(year, month, day);
        if (date.isValid()) {
            setOpen(false);
            choose(date);
            return;
        }
    }
}

void DateField::choose(QDate day)
{
    // The stored value is the start of the day in the local time zone.
    m_dateTime = day.startOfDay();
    updateGeometry();
    update();
    Q_EMIT dateTimeChanged(m_dateTime);
}

void DateField::placePopover()
{
    // The popover goes 4 pixels below the field's bottom edge.
    QPoint topLeft = mapToGlobal(QPoint(0, height() + 4));
    if (const QScreen *where = screen()) {
        const QRect available = where->availableGeometry();
        const QSize size = m_popover->size();
        // For a 300-pixel popover on a screen spanning 0…1919, x is held within 0…1620. The max()
        // keeps the clamp's bounds in order when the popover is wider than the screen, and then
        // pins it to the left edge.
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
            std::max(available.left(), available.right() + 1 - size.width())));
        // If the popover doesn't fit below the field, it goes 4 pixels above the field's top
        // instead, but never above the available area.
        if (topLeft.y() + size.height() > available.bottom() + 1)
            topLeft.setY(
                std::max(available.top(), mapToGlobal(QPoint(0, 0)).y() - 4 - size.height()));
    }
    m_popover->move(topLeft);
}

} // namespace tokala
