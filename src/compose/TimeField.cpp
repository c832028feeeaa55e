/*
 * Two combo boxes edit the hour and minute of one stored date-time in the system time zone. A user
 * choice calls set, which asks atTime for the new instant and then makes both menus show what the
 * stored value holds again. atTime builds the wanted wall time as a zone-free UTC value, and
 * instantsAt and afterGap turn it into a real instant, also where the clocks skip or repeat an
 * hour. The menus carry their own accessible interface, handed out by a factory that is installed
 * once, when the first menu is made.
 */
#include "compose/TimeField.h"

#include "ui/Style.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>

#include <algorithm>

namespace tokala {
namespace {

// A menu of two-digit numbers. Qt reads a combo box on Linux by its current text alone, so a
// menu gets its own accessible interface: named "时" or "分", with the number as its value.
class NumberMenu final : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    Q_DISABLE_COPY_MOVE(NumberMenu)
};

// Reports the menu as a combo box whose value is the current text, whose expanded state follows
// the popup list, and whose show-menu and press actions open that list.
class NumberMenuAccessible final : public QAccessibleWidget
{
public:
    explicit NumberMenuAccessible(NumberMenu *menu)
        : QAccessibleWidget(menu, QAccessible::ComboBox)
    { }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return menu()->currentText();
        return QAccessibleWidget::text(kind);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = menu()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        // The two own actions come first, ahead of the base ones.
        return QStringList {showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            menu()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] NumberMenu *menu() const { return static_cast<NumberMenu *>(widget()); }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    // The factory is asked for every object; anything that is not a NumberMenu gets nullptr, so Qt
    // falls back to its usual interface.
    if (className == QLatin1String(NumberMenu::staticMetaObject.className())) {
        if (auto *menu = qobject_cast<NumberMenu *>(object))
            return new NumberMenuAccessible(menu);
    }
    return nullptr;
}

QComboBox *numberMenu(int count, const QString &name, QWidget *parent)
{
    // A function-local static is initialised once, so the factory is installed on the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    auto *menu = new NumberMenu(parent);
    for (int value = 0; value < count; ++value)
        menu->addItem(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')), value);
    menu->setAccessibleName(name);
    menu->setToolTip(name);
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFont(Style::font(Style::TextSize::body));
    menu->setMaxVisibleItems(12);
    return menu;
}

// The instants whose wall time in `zone` is `wall` (a wall time written as UTC), earliest first:
// none in a gap, two where the clocks go back.
QList<QDateTime> instantsAt(const QDateTime &wall, const QTimeZone &zone)
{
    QList<QDateTime> result;
    // The offset is sampled a day and a half before, at and after the wall time; each candidate
    // instant is the wall time minus that offset, kept only when it converts back to the same wall
    // time. With offsets of +2h and then +1h after a fall-back, a wall time of 02:30 gives 00:30
    // UTC and 01:30 UTC; inside a gap no candidate converts back.
    for (const int hours : {-36, 0, 36}) {
        const int offset = zone.offsetFromUtc(wall.addSecs(qint64(hours) * 3600));
        const QDateTime instant = wall.addSecs(-offset);
        const QDateTime local = instant.toTimeZone(zone);
        if (local.date() == wall.date() && local.time() == wall.time() && !result.contains(instant))
            result.append(instant);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The first instant after the gap that skips `wall` (a wall time written as UTC) in `zone`.
std::optional<QDateTime> afterGap(const QDateTime &wall, const QTimeZone &zone)
{
    // A gap in wall time runs from the transition plus the old offset to the transition plus the
    // new one: a change from +1h to +2h at 01:00 UTC skips 02:00 to 03:00, and a wall time of
    // 02:30 gets 01:00 UTC, which reads 03:00. When the clocks go back the end is before the
    // start, so no wall time matches.
    const auto transitions = zone.transitions(wall.addDays(-2), wall.addDays(2));
    for (const QTimeZone::OffsetData &transition : transitions) {
        const int before = zone.offsetFromUtc(transition.atUtc.addSecs(-1));
        const QDateTime gapStart = transition.atUtc.addSecs(before);
        const QDateTime gapEnd = transition.atUtc.addSecs(transition.offsetFromUtc);
        if (gapStart <= wall && wall < gapEnd)
            return transition.atUtc;
    }
    return std::nullopt;
}

} // namespace

TimeField::TimeField(QWidget *parent)
    : QWidget(parent)
    , m_hour(numberMenu(24, QStringLiteral("时"), this))
    , m_minute(numberMenu(60, QStringLiteral("分"), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_hour);
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(Style::font(Style::TextSize::body));
    row->addWidget(colon);
    row->addWidget(m_minute);
    row->addStretch();
    // Giving focus to the field gives it to the hour menu.
    setFocusProxy(m_hour);
    connect(m_hour, &QComboBox::activated, this,
        [this](int index) { set(m_hour->itemData(index).toInt(), m_minute->currentIndex()); });
    connect(m_minute, &QComboBox::activated, this,
        [this](int index) { set(m_hour->currentIndex(), m_minute->itemData(index).toInt()); });
}

void TimeField::setDateTime(const QDateTime &dateTime)
{
    m_dateTime = dateTime;
    showTime();
}

std::optional<QDateTime> TimeField::atTime(const QDateTime &day, int hour, int minute)
{
    // An hour or minute out of range, such as 24 or 60, gives an invalid time and no result.
    const QTime time(hour, minute);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The date is taken in local time and joined with the time as UTC, so the zone searches work
    // on plain wall-clock numbers.
    const QDateTime wall(day.toLocalTime().date(), time, Qt::UTC);
    const QList<QDateTime> instants = instantsAt(wall, zone);
    if (!instants.isEmpty())
        return instants.first().toLocalTime();
    if (const std::optional<QDateTime> next = afterGap(wall, zone))
        return next->toLocalTime();
    return std::nullopt;
}

void TimeField::set(int hour, int minute)
{
    // An invalid stored date-time gives no result here, so nothing is stored or emitted.
    if (const std::optional<QDateTime> moved = atTime(m_dateTime, hour, minute)) {
        m_dateTime = *moved;
        Q_EMIT dateTimeChanged(m_dateTime);
    }
    // The menus show what the date-time holds, also when the time was moved or refused.
    showTime();
}

void TimeField::showTime()
{
    const QTime time = m_dateTime.toLocalTime().time();
    // With no valid time the menus show 09:00, by index since indexes equal values.
    m_hour->setCurrentIndex(time.isValid() ? time.hour() : 9);
    m_minute->setCurrentIndex(time.isValid() ? time.minute() : 0);
}

} // namespace tokala

#include "TimeField.moc"
