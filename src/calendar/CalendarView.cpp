/*
 * Shows one month as a bar with its title and previous, today and next buttons, a weekday header
 * and the day grid. m_anchor picks the month and m_selected the chosen day. Every setter stores
 * its value and calls refresh, which rebuilds all 42 day states from the anchor, selection,
 * minimum day and store and hands them to the grid. A day chosen in the grid, or with 今天, comes
 * back through choose, which refreshes before emitting selectedChanged.
 */
#include "calendar/CalendarView.h"

#include "calendar/CalendarGrid.h"
#include "calendar/LunarCalendar.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"
#include "util/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

// Must equal CalendarGrid::columns; the weekday header and the Sunday offset in days rely on it.
constexpr int columns = 7;
constexpr qreal weekendHeaderOpacity = 0.75;
constexpr qreal headerPixels = 10;

// A month-bar symbol in the secondary text colour, sharp on the screen's pixel ratio.
QIcon barIcon(QStringView symbol, const QWidget *widget)
{
    return QIcon(Symbols::pixmap(symbol, 14, Style::secondaryText, widget->devicePixelRatioF()));
}

QToolButton *iconButton(const QIcon &icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(name);
    // Icon-only, so the name serves as both tooltip and accessible name.
    button->setAccessibleName(name);
    return button;
}

QFont fontOfPixels(qreal pixels)
{
    QFont font;
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}

bool isWeekend(const DayKey &day)
{
    const QDate date = day.date();
    // dayOfWeek gives Saturday 6 and Sunday 7; an invalid date is no weekend.
    return date.isValid() && date.dayOfWeek() >= Qt::Saturday;
}

} // namespace

CalendarView::CalendarView(QWidget *parent)
    : QWidget(parent)
    , m_selected(BJ::today(0))
    , m_anchor(Clock::currentDateTime())
{
    setObjectName(QStringLiteral("calendar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // makeMonthBar sets m_title, and the grid is made next; refresh below needs both.
    column->addWidget(makeMonthBar());
    column->addWidget(makeWeekHeader());
    m_grid = new CalendarGrid(this);
    // A grid choice goes through choose, so it refreshes and emits.
    connect(m_grid, &CalendarGrid::chosen, this, &CalendarView::choose);
    column->addWidget(m_grid);
    refresh();
}

CalendarView::~CalendarView() = default;

QWidget *CalendarView::makeMonthBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 0, 0);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("calendar.title"));
    m_title->setFont(Style::font(Style::TextSize::headline));
    row->addWidget(m_title, 1);
    QToolButton *previous
        = iconButton(barIcon(u"chevron.left", bar), QStringLiteral("上个月"), bar);
    previous->setObjectName(QStringLiteral("calendar.previous"));
    // Previous and next move the anchor by a month and keep the selection.
    connect(previous, &QToolButton::clicked, this, [this] { shift(-1); });
    row->addWidget(previous);
    auto *today = new QToolButton(bar);
    today->setObjectName(QStringLiteral("calendar.today"));
    today->setText(QStringLiteral("今天"));
    today->setIcon(barIcon(u"scope", bar));
    today->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    today->setAccessibleName(today->text());
    today->setAutoRaise(true);
    // 今天 both shows the current month and selects today.
    connect(today, &QToolButton::clicked, this, &CalendarView::goToToday);
    row->addWidget(today);
    QToolButton *next = iconButton(barIcon(u"chevron.right", bar), QStringLiteral("下个月"), bar);
    next->setObjectName(QStringLiteral("calendar.next"));
    connect(next, &QToolButton::clicked, this, [this] { shift(1); });
    row->addWidget(next);
    return bar;
}

QWidget *CalendarView::makeWeekHeader()
{
    // Sunday first, matching days, which starts each grid on a Sunday.
    static constexpr std::array<QStringView, columns> symbols {
        u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The same 1-pixel spacing as the grid's columns, with equal stretch for each label.
    row->setSpacing(1);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        auto *label = new QLabel(symbols.at(index).toString(), header);
        label->setObjectName(QStringLiteral("calendar.week.%1").arg(index));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(fontOfPixels(headerPixels));
        // Indexes 0 and 6 are Sunday and Saturday, drawn red at 0.75 alpha.
        const bool weekend = index == 0 || index == symbols.size() - 1;
        QColor color = weekend ? Style::red : Style::secondaryText;
        if (weekend)
            color.setAlphaF(static_cast<float>(weekendHeaderOpacity));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        row->addWidget(label, 1);
    }
    return header;
}

void CalendarView::setStore(const ReminderStore *store)
{
    // Connections to the previous store are dropped first, so its changes no longer refresh this
    // view.
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    // A QPointer: once the store is destroyed, refresh sees nullptr and shows no marks or
    // holidays.
    m_store = store;
    if (store) {
        const auto update = [this] { refresh(); };
        m_storeConnections = {
            connect(store, &ReminderStore::dotsByDayChanged, this, update),
            connect(store, &ReminderStore::holidayByDayChanged, this, update),
        };
    }
    // Refreshes even for nullptr, clearing marks and holiday labels.
    refresh();
}

void CalendarView::setShowsDots(bool showsDots)
{
    m_showsDots = showsDots;
    refresh();
}

void CalendarView::setMinDay(std::optional<DayKey> minDay)
{
    m_minDay = std::move(minDay);
    refresh();
}

void CalendarView::setSelected(const DayKey &day)
{
    m_selected = day;
    refresh();
}

void CalendarView::setAnchor(const QDateTime &anchor)
{
    // An invalid instant is ignored and the month stays.
    if (!anchor.isValid())
        return;
    m_anchor = anchor;
    refresh();
}

void CalendarView::refresh()
{
    m_title->setText(monthTitle(m_anchor));
    // Day keys of the shown month start with this yyyy-MM prefix, taken in the same local time as
    // days uses.
    const QString monthKey = m_anchor.toLocalTime().date().toString(QStringLiteral("yyyy-MM"));
    const DayKey today = BJ::today(0);
    const QList<DayKey> keys = days(m_anchor);
    QList<CalendarDay> shown;
    shown.reserve(keys.size());
    for (const DayKey &day : keys) {
        // Without a store, or for a day without a holiday, the label falls back to the lunar one.
        const QString holiday = m_store ? m_store->holidayByDay().value(day) : QString();
        // Marks count only when dots are shown, a store is set and the day's list is non-empty.
        const bool hasMarks = m_showsDots && m_store && !m_store->dotsByDay().value(day).isEmpty();
        CalendarDay state;
        state.day = day;
        state.inMonth = day.text().startsWith(monthKey);
        state.isToday = day == today;
        state.isSelected = day == m_selected;
        state.isRed = isWeekend(day) || !holiday.isEmpty();
        state.label = holiday.isEmpty() ? LunarCalendar::label(day) : holiday;
        // With no minimum day nothing is disabled; otherwise every day ordered before it is.
        state.isDisabled = m_minDay && day < *m_minDay;
        state.hasRing = hasMarks && state.inMonth && !state.isToday;
        shown.append(std::move(state));
    }
    // The grid compares these with its current days and repaints only the differences.
    m_grid->setDays(shown);
}

QRect CalendarView::dayRect(const DayKey &day) const
{
    // indexOf's -1 gives an empty rect for a day not shown.
    return m_grid->dayRect(m_grid->indexOf(day));
}

std::optional<CalendarDay> CalendarView::dayState(const DayKey &day) const
{
    const int index = m_grid->indexOf(day);
    if (index < 0)
        return std::nullopt;
    return m_grid->days().at(index);
}

void CalendarView::focusDay(const DayKey &day)
{
    // The index is set before the focus, and OtherFocusReason keeps focusInEvent from moving it to
    // the start day; a day not shown leaves the index as it was.
    m_grid->setFocusedIndex(m_grid->indexOf(day));
    m_grid->setFocus(Qt::OtherFocusReason);
}

void CalendarView::shift(int months)
{
    // A result beyond QDateTime's range is invalid and ignored.
    const QDateTime shifted = m_anchor.addMonths(months);
    if (shifted.isValid())
        setAnchor(shifted);
}

void CalendarView::goToToday()
{
    // The anchor is set without its own refresh; choose refreshes once.
    m_anchor = Clock::currentDateTime();
    choose(BJ::today(0));
}

// By value: the day may be one of the grid's, which the refresh replaces.
void CalendarView::choose(DayKey day) // NOLINT(performance-unnecessary-value-param)
{
    m_selected = day;
    refresh();
    // Emitted after the refresh, so listeners already find the new day drawn.
    Q_EMIT selectedChanged(day);
}

quint64 CalendarView::seed(const DayKey &day)
{
    // Starts at 5381; each byte multiplies by 33 and adds, wrapping modulo 2^64 as unsigned
    // arithmetic does.
    quint64 hash = 5381;
    for (const char byte : day.text().toUtf8())
        hash = hash * 33 + static_cast<unsigned char>(byte);
    return hash;
}

QList<DayKey> CalendarView::days(const QDateTime &anchor)
{
    const QDate date = anchor.toLocalTime().date();
    const QDate first(date.year(), date.month(), 1);
    // dayOfWeek: Monday 1 … Sunday 7; the grid starts on the Sunday on or before the 1st.
    const QDate start = first.addDays(-(first.dayOfWeek() % columns));
    QList<DayKey> keys;
    keys.reserve(CalendarGrid::dayCount);
    for (int offset = 0; offset < CalendarGrid::dayCount; ++offset)
        keys.append(DayKey::of(start.addDays(offset)));
    return keys;
}

QString CalendarView::monthTitle(const QDateTime &anchor)
{
    const QDate date = anchor.toLocalTime().date();
    // The anchor's local date, as in days, so the title names the month the grid shows.
    return QStringLiteral("%1 年 %2 月").arg(date.year()).arg(date.month());
}

} // namespace tokala
