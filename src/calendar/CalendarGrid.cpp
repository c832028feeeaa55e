/*
 * Paints every day of the month grid in one widget and makes that widget behave like a set of
 * buttons. dayRect is the single source of geometry: painting, hit tests, repaint regions and the
 * accessible rects all go through it. It recomputes the column widths from the current width the
 * way a grid layout would. setDays stores the days, repaints and announces only the changed ones,
 * and may move the keyboard focus. Clicks, Space or Return and the accessible press action all end
 * in choose, which emits chosen.
 */
#include "calendar/CalendarGrid.h"

#include "calendar/CalendarView.h"
#include "calendar/InkCircle.h"
#include "ui/AccessibleFactory.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <array>

namespace tokala {
namespace {

// The gap between columns, counted once for each of the 6 gaps in the column widths and the size
// hints.
constexpr int columnSpacing = 1;
// Qt spaces in whole pixels; 1.5 rounds to 2 between the rows.
constexpr int rowSpacing = 2;
// Rows are a fixed 34 pixels, so the height is 6*34 + 5*2 = 214 at any width; only the widths
// stretch.
constexpr int dayHeight = 34;
constexpr int preferredDayWidth = 40;
constexpr int minimumDayWidth = 28;

// Alpha of today's fill; the focused day uses half of it.
constexpr qreal todayFill = 0.1;
constexpr qreal cornerRadius = 8;
constexpr qreal ringWidth = 1.3;
constexpr qreal ringOpacity = 0.72;
constexpr qreal selectedRingOpacity = 0.9;
// Text sizes in pixels at 96 dpi, turned into points by fontOfPixels.
constexpr qreal dayPixels = 12.5;
constexpr qreal labelPixels = 8;

using ColumnWidths = std::array<int, CalendarGrid::columns>;

// Rounds a fixed-point number with 8 fraction bits the way Qt's layouts do.
int roundFixed(qint64 fixed)
{
    // Halves round up: 640 (2.5) gives 3, 639 gives 2.
    return static_cast<int>(fixed % 256 < 128 ? fixed / 256 : 1 + fixed / 256);
}

// `total` in equal shares, the rounding of each carried into the next.
ColumnWidths shares(int total)
{
    // The share in the same fixed point, truncated: for total 10 it is 2560/7 = 365, about 1.43.
    const qint64 share = qint64(total) * 256 / CalendarGrid::columns;
    qint64 carried = 0;
    ColumnWidths result {};
    // Carrying the leftover fraction from part to part spreads the rounding: for 10 the parts come
    // out 1, 2, 1, 2, 1, 2, 1.
    for (int &part : result) {
        carried += share;
        part = roundFixed(carried);
        carried -= qint64(part) * 256;
    }
    return result;
}

// The widths a QGridLayout gives seven equal stretching columns, to the pixel: wider than
// preferred, each column grows by an equal share of the surplus; narrower, each gives up an equal
// share of the deficit.
ColumnWidths columnWidths(int width)
{
    // The width left for the columns after the 6 gaps, never negative.
    const int space = std::max(0, width - (CalendarGrid::columns - 1) * columnSpacing);
    const int preferred = CalendarGrid::columns * preferredDayWidth;
    // Example at 300 pixels: space 294 is at least 280, so each column gets 294/7 = 42.
    if (space >= preferred)
        return shares(space);
    // Example at 206 pixels: space 200, so the deficit of 80 is shared as 11, 12, 11, 12, 11, 12,
    // 11, giving widths 29, 28, 29, 28, 29, 28, 29 that add up to 200.
    ColumnWidths widths = shares(preferred - space);
    for (int &column : widths)
        column = preferredDayWidth - column;
    return widths;
}

QFont fontOfPixels(qreal pixels)
{
    QFont font;
    // A point is 1/72 inch and the pixel sizes assume 96 per inch: 12.5 pixels become 9.375
    // points.
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// At most one fill is drawn, by priority: selected, then today, then the keyboard focus at half
// today's alpha; a day with none of these gets no background.
void paintBackground(QPainter &painter, const CalendarDay &day, const QRect &area, bool focused)
{
    QColor fill;
    if (day.isSelected)
        fill = Brand::primary;
    else if (day.isToday)
        fill = withAlpha(Brand::primary, todayFill);
    else if (focused)
        fill = withAlpha(Brand::primary, todayFill / 2);
    if (!fill.isValid())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Inset by one pixel on each side of the day's area.
    painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
}

void paintRing(QPainter &painter, const CalendarDay &day, const QRect &area)
{
    // Drawn over the background; white on a selected day, which sits on the primary fill.
    if (!day.hasRing)
        return;
    const QColor color = day.isSelected ? withAlpha(Qt::white, selectedRingOpacity)
                                        : withAlpha(Style::red, ringOpacity);
    painter.setPen(QPen(color, ringWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A square 2 pixels smaller than the shorter side, centred: a 42 by 34 day gets a 32-pixel
    // square.
    const qreal side = std::min(area.width(), area.height()) - 2;
    QRectF bounds(0, 0, side, side);
    bounds.moveCenter(QRectF(area).center());
    // The path comes from InkCircle seeded with CalendarView::seed of the day's key.
    painter.drawPath(InkCircle(CalendarView::seed(day.day)).path(bounds));
}

void paintTexts(QPainter &painter, const CalendarDay &day, const QRect &area)
{
    // Three pixels come off the top and bottom. The upper 60 % holds the number aligned to its
    // bottom and the rest holds the label aligned to its top, so the two meet at the split.
    const QRectF inner = QRectF(area).adjusted(0, 3, 0, -3);
    const QRectF upper(inner.left(), inner.top(), inner.width(), inner.height() * 0.6);
    const QRectF lower(
        inner.left(), upper.bottom(), inner.width(), inner.height() - upper.height());
    painter.setFont(fontOfPixels(dayPixels));
    painter.setPen(day.dayColor());
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom,
        QString::number(QStringView(day.day.text()).right(2).toInt()));
    painter.setFont(fontOfPixels(labelPixels));
    painter.setPen(day.isSelected ? QColor(Qt::white) : Style::secondaryText);
    painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, day.label);
}

// Left and Right step one index, Up and Down a whole row. Indices run row by row, so Left from the
// first day of a row lands on the last day of the row above.
int arrowStep(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
        return -CalendarGrid::columns;
    case Qt::Key_Down:
        return CalendarGrid::columns;
    default:
        return 0;
    }
}

bool isPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// One day as a screen reader sees it: a button named "5月7日 初一", pressed to choose the day.
class DayAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // Holds the grid weakly plus an index, so it reports itself invalid once the grid is gone or
    // the index lies past the days shown.
    DayAccessible(CalendarGrid *grid, int index)
        : m_grid(grid)
        , m_index(index)
    { }

    [[nodiscard]] bool isValid() const override
    {
        return m_grid && m_index < m_grid->days().size();
    }
    // No object, since a day is only painted, not a widget.
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override
    {
        return m_grid ? m_grid->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        // The grid's own interface is the parent.
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface * /*child*/) const override
    {
        return -1;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int /*x*/, int /*y*/) const override
    {
        return nullptr;
    }
    [[nodiscard]] QString text(QAccessible::Text type) const override
    {
        // Only the name is given, from CalendarDay::spokenName; every other text is empty.
        return type == QAccessible::Name && isValid() ? day().spokenName() : QString();
    }
    void setText(QAccessible::Text /*type*/, const QString & /*text*/) override { }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_grid->dayRect(m_index);
        // dayRect is in grid coordinates; the accessible rect is in screen coordinates.
        return {m_grid->mapToGlobal(area.topLeft()), area.size()};
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
    [[nodiscard]] QAccessible::State state() const override;

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        // A disabled day offers no press action, matching choose, which ignores it.
        return isValid() && !day().isDisabled ? QStringList {pressAction()} : QStringList {};
    }
    void doAction(const QString &action) override
    {
        // Pressing goes through choose, the same path a click takes.
        if (action == pressAction() && isValid())
            m_grid->choose(m_index);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*action*/) const override
    {
        return {};
    }

private:
    [[nodiscard]] const CalendarDay &day() const { return m_grid->days().at(m_index); }

    QPointer<CalendarGrid> m_grid;
    int m_index;
};

QAccessible::State DayAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.invisible = !m_grid->isVisible();
    state.disabled = day().isDisabled;
    state.focusable = true;
    // The same condition as the faint focus fill: the grid has the keyboard and this is its
    // focused index.
    state.focused = m_grid->hasFocus() && m_grid->focusedIndex() == m_index;
    state.selectable = true;
    state.selected = day().isSelected;
    return state;
}

// The grid as a table of its days; their interfaces live as long as the grid's.
class GridAccessible final : public QAccessibleWidget
{
public:
    explicit GridAccessible(CalendarGrid *grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    { }
    // Deletes the registered day interfaces; a zero id is a day never asked for.
    ~GridAccessible() override
    {
        for (const QAccessible::Id id : m_children) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }
    Q_DISABLE_COPY_MOVE(GridAccessible)

    [[nodiscard]] int childCount() const override { return int(grid()->days().size()); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A zero id marks a day not created yet; the array is mutable because this lazy creation
        // happens in a const getter, and each day then keeps one interface.
        QAccessible::Id &id = m_children.at(static_cast<std::size_t>(index));
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(
                new DayAccessible(grid(), index)); // the cache owns it
        return QAccessible::accessibleInterface(id);
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            const QAccessible::Id id = m_children.at(static_cast<std::size_t>(index));
            // A day never created cannot be the child asked about, so zero ids are skipped.
            if (id != 0 && QAccessible::accessibleInterface(id) == child)
                return index;
        }
        return -1;
    }

    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        // Screen coordinates in; indexAt's -1 for a gap becomes nullptr through child's range
        // check.
        return child(grid()->indexAt(grid()->mapFromGlobal(QPoint(x, y))));
    }

    [[nodiscard]] QAccessibleInterface *focusChild() const override
    {
        return grid()->hasFocus() ? child(grid()->focusedIndex()) : nullptr;
    }

private:
    [[nodiscard]] CalendarGrid *grid() const { return static_cast<CalendarGrid *>(widget()); }

    // One id per grid position, 42 in all, while childCount follows the days actually set.
    mutable std::array<QAccessible::Id, CalendarGrid::dayCount> m_children {};
};

void tellAccessibility(CalendarGrid *grid, QAccessible::Event type, int index)
{
    // No event is built while no assistive tool is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(grid, type);
    // The event names the day by its index, as a child of the grid's interface.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace

CalendarGrid::CalendarGrid(QWidget *parent)
    : QWidget(parent)
{
    useAccessibleInterface<CalendarGrid, GridAccessible>();
    setObjectName(QStringLiteral("calendar.grid"));
    setAccessibleName(QStringLiteral("日历"));
    // Tab focus only, so a click chooses a day without giving the grid the keyboard.
    setFocusPolicy(Qt::TabFocus);
    // Fixed height: rows never stretch; only the width follows the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CalendarGrid::setDays(const QList<CalendarDay> &days)
{
    const auto selectedIndex = [](const QList<CalendarDay> &list) {
        return std::find_if(list.begin(), list.end(), [](const auto &day) {
            return day.isSelected;
        }) - list.begin();
    };
    // A different first day means another month is shown; an empty list on either side counts as
    // moved too.
    const bool moved = m_days.isEmpty() || days.isEmpty() || m_days.first().day != days.first().day;
    // Each side's selected index is the list's size when none is selected; a change means the
    // selection moved.
    const bool reselected = selectedIndex(m_days) != selectedIndex(days);
    // Repaints and announces only days that are new or whose state differs; the list is replaced
    // afterwards.
    for (int index = 0; index < days.size(); ++index) {
        if (index < m_days.size() && m_days.at(index) == days.at(index))
            continue;
        update(dayRect(index));
        tellAccessibility(this, QAccessible::NameChanged, index);
        tellAccessibility(this, QAccessible::StateChanged, index);
    }
    m_days = days;
    // The keyboard goes back to startIndex when the month changed, the selection moved or the old
    // focus lies past the new days; otherwise it stays where the arrows left it.
    if (moved || reselected || m_focused >= m_days.size())
        setFocusedIndex(startIndex());
}

int CalendarGrid::indexOf(const DayKey &day) const
{
    const auto found = std::find_if(
        m_days.begin(), m_days.end(), [&](const CalendarDay &shown) { return shown.day == day; });
    return found == m_days.end() ? -1 : int(found - m_days.begin());
}

QRect CalendarGrid::dayRect(int index) const
{
    // Out of range, including -1 from indexOf or indexAt, gives an empty rect.
    if (index < 0 || index >= dayCount)
        return {};
    const ColumnWidths widths = columnWidths(width());
    const int column = index % columns;
    int left = 0;
    for (int before = 0; before < column; ++before)
        left += widths.at(static_cast<std::size_t>(before)) + columnSpacing;
    // Example: index 9 is row 1, column 2; at 300 pixels wide its rect is at 86, 36 and 42 by 34.
    const int top = index / columns * (dayHeight + rowSpacing);
    return {left, top, widths.at(static_cast<std::size_t>(column)), dayHeight};
}

int CalendarGrid::indexAt(QPoint point) const
{
    // Gaps between columns and rows fall in no day's rect.
    for (int index = 0; index < m_days.size(); ++index) {
        if (dayRect(index).contains(point))
            return index;
    }
    return -1;
}

void CalendarGrid::setFocusedIndex(int index)
{
    // An index outside the shown days, or the current one, does nothing, so no repeated focus
    // event is sent.
    if (index < 0 || index >= m_days.size() || index == m_focused)
        return;
    // Both the old and the new day repaint, since the focus fill moves.
    update(dayRect(m_focused));
    m_focused = index;
    update(dayRect(m_focused));
    // Announced only while the grid has the keyboard; focusInEvent announces on arrival.
    if (hasFocus())
        tellAccessibility(this, QAccessible::Focus, m_focused);
}

void CalendarGrid::choose(int index)
{
    // A disabled day cannot be chosen by click, key or screen reader.
    if (index < 0 || index >= m_days.size() || m_days.at(index).isDisabled)
        return;
    // The keyboard follows a day chosen by mouse or screen reader.
    setFocusedIndex(index);
    // A copy: whoever hears it may give the grid new days, and the old ones go.
    const DayKey day = m_days.at(index).day;
    Q_EMIT chosen(day);
}

QSize CalendarGrid::sizeHint() const
{
    // 7*40 + 6 by 6*34 + 5*2: 286 by 214.
    return {columns * preferredDayWidth + (columns - 1) * columnSpacing,
        rows * dayHeight + (rows - 1) * rowSpacing};
}

QSize CalendarGrid::minimumSizeHint() const
{
    // 7*28 + 6 = 202 pixels wide, at the same fixed height.
    return {columns * minimumDayWidth + (columns - 1) * columnSpacing, sizeHint().height()};
}

int CalendarGrid::startIndex() const
{
    // -1 when no day passes the test.
    const auto first = [this](auto &&test) {
        const auto found = std::find_if(m_days.begin(), m_days.end(), test);
        return found == m_days.end() ? -1 : int(found - m_days.begin());
    };
    // Tried in order: the selected day, the first enabled day of the month, then the first day of
    // the month even if disabled; when none exists, index 0.
    for (const int index : {first([](const CalendarDay &day) { return day.isSelected; }),
             first([](const CalendarDay &day) { return day.inMonth && !day.isDisabled; }),
             first([](const CalendarDay &day) { return day.inMonth; })}) {
        if (index >= 0)
            return index;
    }
    return 0;
}

void CalendarGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < m_days.size(); ++index) {
        const QRect area = dayRect(index);
        // Days outside the region asked for are skipped, so setDays' per-day updates repaint only
        // those days.
        if (!event->region().intersects(area))
            continue;
        // Each day drawn in its own coordinates and clip, as if it were a widget.
        painter.save();
        // The clip keeps a ring or text from spilling into a neighbour.
        painter.setClipRect(area);
        painter.translate(area.topLeft());
        paintDay(painter, index);
        painter.restore();
    }
}

void CalendarGrid::paintDay(QPainter &painter, int index) const
{
    const CalendarDay &day = m_days.at(index);
    const QRect area(QPoint(0, 0), dayRect(index).size());
    // This opacity dims all that is painted for the day, background, ring and texts; restore
    // resets it for the next day.
    painter.setOpacity(day.opacity());
    // The focus fill needs both the keyboard on the grid and this day focused.
    paintBackground(painter, day, area, hasFocus() && index == m_focused);
    paintRing(painter, day, area);
    paintTexts(painter, day, area);
}

void CalendarGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Records the day under the press, -1 on a gap; nothing is chosen yet.
    m_pressed = indexAt(event->position().toPoint());
}

void CalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click: pressed and released on the same day.
    const int pressed = std::exchange(m_pressed, -1);
    // Releasing over another day or a gap cancels, and std::exchange clears the press either way.
    if (pressed >= 0 && indexAt(event->position().toPoint()) == pressed)
        choose(pressed);
}

void CalendarGrid::keyPressEvent(QKeyEvent *event)
{
    // Keypad arrows carry the keypad modifier, so it is masked off; any other modifier lets the
    // key go on to the parents.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && arrowStep(event->key()) != 0) {
        // Within the shown days; at an edge the key does nothing.
        setFocusedIndex(m_focused + arrowStep(event->key()));
        event->accept();
        return;
    }
    if (plain && isPressKey(event->key())) {
        // A held key chooses once, not on each repeat, but every press event is accepted.
        if (!event->isAutoRepeat())
            choose(m_focused);
        event->accept();
        return;
    }
    // Escape and the rest go on to the parents (a date field's popover closes on Escape).
    QWidget::keyPressEvent(event);
}

void CalendarGrid::focusInEvent(QFocusEvent *event)
{
    // Tab and Backtab start on the selected or first enabled day; other reasons, such as
    // focusDay's, keep the index already set.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        setFocusedIndex(startIndex());
    // Repaints for the focus fill and announces the day even when the index did not change.
    update(dayRect(m_focused));
    tellAccessibility(this, QAccessible::Focus, m_focused);
    QWidget::focusInEvent(event);
}

void CalendarGrid::focusOutEvent(QFocusEvent *event)
{
    // The focus fill goes with the focus.
    update(dayRect(m_focused));
    QWidget::focusOutEvent(event);
}

} // namespace tokala
