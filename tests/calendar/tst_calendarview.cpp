/*
 * Qt Test suite for CalendarView and its CalendarGrid. It covers the 42-day grid, the month bar,
 * choosing a day by mouse, keyboard and accessibility action, lunar and holiday labels, reminder
 * rings, layout geometry and the focus fill. Most tests fix the clock with MockClock so that today
 * is a known Beijing day, build a fresh view, and read the results back through dayState, dayRect
 * and the accessibility tree. One FakeReminderService is started for the whole run and reset
 * before each test, and it supplies the store data. The helpers in the anonymous namespace turn
 * "yyyy-MM-dd" strings into DayKey lookups on a view.
 */
#include "calendar/CalendarGrid.h"
#include "calendar/CalendarView.h"
#include "calendar/InkCircle.h"

#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "Settle.h"

#include "account/AuthStore.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Style.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tokala;
using namespace tokala::test;

namespace {

// Noon of a day on the device's clock: inside that day in every zone the tests run in.
QDateTime localNoon(int year, int month, int day)
{
    // No zone is given, so the time is the device's local time.
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Ten in the morning of a day in Beijing: still the day before in New York.
QDateTime beijingMorning(int year, int month, int day)
{
    // Fixing the zone to BJ::timeZone pins the instant no matter where the test runs.
    return QDateTime(QDate(year, month, day), QTime(10, 0), BJ::timeZone());
}

// Turns keys into plain strings so that days() can count them with a regular expression.
QStringList texts(const QList<DayKey> &days)
{
    QStringList result;
    for (const DayKey &day : days)
        result.append(day.text());
    return result;
}

// How `day` is drawn; throws, failing the test, when it is not shown.
CalendarDay cell(const CalendarView &view, const QString &day)
{
    return view.dayState(DayKey(day)).value();
}

void click(const CalendarView &view, const QString &day)
{
    // dayRect is in grid coordinates; an invalid rect means the day is not in the grid, and
    // QVERIFY then returns from this helper without clicking.
    const QRect area = view.dayRect(DayKey(day));
    QVERIFY(area.isValid());
    QTest::mouseClick(view.grid(), Qt::LeftButton, {}, area.center());
}

// What a screen reader finds for `day`: a child of the grid.
QAccessibleInterface *accessibleDay(const CalendarView &view, const QString &day)
{
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.grid());
    // The child index comes from the grid's own indexOf, so this checks that the accessibility
    // children follow the grid's order.
    return grid ? grid->child(view.grid()->indexOf(DayKey(day))) : nullptr;
}

QString accessibleName(QAccessibleInterface *accessible)
{
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QToolButton *button(const CalendarView &view, const QString &name)
{
    // The buttons are found by object name, "calendar." followed by previous, next or today.
    return view.findChild<QToolButton *>(QStringLiteral("calendar.") + name);
}

QString title(const CalendarView &view)
{
    return view.findChild<QLabel *>(QStringLiteral("calendar.title"))->text();
}

QString accessibleName(QWidget *widget)
{
    return accessibleName(QAccessible::queryAccessibleInterface(widget));
}

// A stand-in for one day in a real grid layout, sized as a day.
class LaidOutDay final : public QWidget
{
public:
    explicit LaidOutDay(QWidget *parent)
        : QWidget(parent)
    {
        // Rows keep a fixed height while the columns share the spare width, as the days did when
        // they were widgets.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // These hints are the reference sizes: 40 × 34 preferred and 28 wide at least.
    [[nodiscard]] QSize sizeHint() const override { return {40, 34}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {28, 34}; }
};

// The colour drawn at `point` of the grid.
QColor pixel(CalendarGrid *grid, QPoint point)
{
    // grab() renders the widget into a pixmap, so the colour reflects the latest paint; the point
    // is in grid coordinates.
    return grid->grab().toImage().pixelColor(point);
}

} // namespace

class TestCalendarView final : public QObject
{
    Q_OBJECT

private:
    // The service lives for the whole run; init() resets it so data inserted by one test cannot
    // reach the next.
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void days_data();
    void days();
    void monthBar();
    void chevronsShiftTheMonthClampingTheDay();
    void seed();
    void inkCircleFollowsTheSeed();
    void cellStates();
    void minDayDisablesEarlierCells();
    void neighbouringMonthCellIsSelectedInPlace();
    void todaySelectsTodayInBeijing();
    void storeGivesHolidaysAndRings();
    void daysSitWhereAGridLayoutPutsThem_data();
    void daysSitWhereAGridLayoutPutsThem();
    void keyboardMovesAndChoosesTheFocusedDay_data();
    void keyboardMovesAndChoosesTheFocusedDay();
    void focusedDayIsFilledFaintly();
    void screenReaderSeesEachDay_data();
    void screenReaderSeesEachDay();
};

// Each row gives an anchor, the first and last cell texts it must produce, and how many cells fall
// in the following month.
void TestCalendarView::days_data()
{
    QTest::addColumn<QDateTime>("anchor");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("cellsOfNextMonth");

    // The 1st on a Sunday: the grid starts on it.
    QTest::newRow("December 2024") << localNoon(2024, 12, 18) << "2024-12-01"
                                   << "2025-01-11" << 11;
    // 28 days from a Sunday: the last two rows are all March.
    QTest::newRow("February 2026") << localNoon(2026, 2, 28) << "2026-02-01"
                                   << "2026-03-14" << 14;
    // 1 May 2026 is a Friday, so the grid starts on Sunday 26 April: 5 April cells plus 31 May
    // cells leave 42 − 36 = 6 June cells, ending on 6 June.
    QTest::newRow("May 2026, from a Friday") << localNoon(2026, 5, 1) << "2026-04-26"
                                             << "2026-06-06" << 6;
    // A midnight anchor still belongs to its own month, not to the month before.
    QTest::newRow("first minute of the month")
        << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << "2026-03-01"
        << "2026-04-11" << 11;
}

void TestCalendarView::days()
{
    QFETCH(QDateTime, anchor);
    QFETCH(int, cellsOfNextMonth);
    const QList<DayKey> days = CalendarView::days(anchor);
    // Every grid has six full weeks, starts on a Sunday and has no gaps between days.
    QCOMPARE(days.size(), 42);
    QTEST(days.first().text(), "first");
    QTEST(days.last().text(), "last");
    QCOMPARE(days.first().date().dayOfWeek(), int(Qt::Sunday));
    for (qsizetype index = 1; index < days.size(); ++index)
        QCOMPARE(days.at(index - 1).date().addDays(1), days.at(index).date());
    // Counts the texts with the "yyyy-MM" prefix of the next month. For December 2024, which
    // starts on a Sunday, that is 42 − 31 = 11 January cells.
    const QString next = anchor.date().addMonths(1).toString(QStringLiteral("yyyy-MM"));
    QCOMPARE(texts(days).filter(QRegularExpression(u'^' + next)).size(), cellsOfNextMonth);
}

void TestCalendarView::monthBar()
{
    // With the clock on 7 May 2026 in Beijing, a new view opens on May.
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    QCOMPARE(title(view), QStringLiteral("2026 年 5 月"));
    QCOMPARE(CalendarView::monthTitle(localNoon(2024, 12, 1)), QStringLiteral("2024 年 12 月"));
    // The chevrons show only an icon, so their text reaches users through the tooltip and the
    // accessible name.
    for (const auto &[name, text] :
        {std::pair {"previous", u"上个月"}, std::pair {"next", u"下个月"}}) {
        QToolButton *chevron = button(view, QString::fromLatin1(name));
        QVERIFY(chevron);
        QVERIFY(chevron->text().isEmpty());
        QVERIFY(!chevron->icon().isNull());
        QCOMPARE(chevron->toolTip(), text);
        QCOMPARE(accessibleName(chevron), text);
    }
    QCOMPARE(accessibleName(button(view, QStringLiteral("today"))), QStringLiteral("今天"));

    // The header starts on Sunday, matching the first column of days().
    const QStringList header {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
        QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (int index = 0; index < header.size(); ++index) {
        const auto *symbol
            = view.findChild<QLabel *>(QStringLiteral("calendar.week.%1").arg(index));
        QCOMPARE(symbol->text(), header.at(index));
        const QColor color = symbol->palette().color(QPalette::WindowText);
        const bool weekend = index == 0 || index == 6;
        // RGB and alpha are compared separately: weekend columns 0 and 6 are red at 75 % alpha,
        // while weekdays are secondary text at full alpha.
        QCOMPARE(color.rgb(), weekend ? Style::red.rgb() : Style::secondaryText.rgb());
        QCOMPARE(qRound(color.alphaF() * 100), weekend ? 75 : 100);
    }
}

void TestCalendarView::chevronsShiftTheMonthClampingTheDay()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    // Starting on 31 January, Next must clamp the day to 28 February, because 2026 is not a leap
    // year.
    view.setAnchor(localNoon(2026, 1, 31));
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    QTest::mouseClick(button(view, QStringLiteral("next")), Qt::LeftButton);
    QCOMPARE(view.anchor().date(), QDate(2026, 2, 28));
    QCOMPARE(title(view), QStringLiteral("2026 年 2 月"));
    // The February 2026 grid runs to 14 March, as in days_data.
    QVERIFY(view.dayState(DayKey(QStringLiteral("2026-03-14"))));

    QTest::mouseClick(button(view, QStringLiteral("previous")), Qt::LeftButton);
    QTest::mouseClick(button(view, QStringLiteral("previous")), Qt::LeftButton);
    // Going back twice from 28 February gives 28 January and then 28 December: once the day has
    // been clamped it stays at 28 and does not return to 31.
    QCOMPARE(view.anchor().date(), QDate(2025, 12, 28));
    QCOMPARE(title(view), QStringLiteral("2025 年 12 月"));
    // Moving the month chooses nothing.
    QCOMPARE(chosen.count(), 0);
    // The selection stays on the clock's today, 7 May.
    QCOMPARE(view.selected().text(), QStringLiteral("2026-05-07"));
}

void TestCalendarView::seed()
{
    // DJB2 by hand: h = 5381, then h × 33 + byte for each byte.
    QCOMPARE(CalendarView::seed(DayKey()), quint64(5381));
    // Worked: 5381 × 33 = 177573, plus 'a' (97) gives 177670.
    QCOMPARE(CalendarView::seed(DayKey(QStringLiteral("a"))), quint64(5381 * 33 + 'a'));
    QCOMPARE(
        CalendarView::seed(DayKey(QStringLiteral("ab"))), quint64((5381 * 33 + 'a') * 33 + 'b'));
    // The same, wrapping at 64 bits, for two day keys.
    QCOMPARE(
        CalendarView::seed(DayKey(QStringLiteral("2026-05-07"))), Q_UINT64_C(8243816804023164661));
    QCOMPARE(
        CalendarView::seed(DayKey(QStringLiteral("2024-12-05"))), Q_UINT64_C(8243816801441306831));
}

void TestCalendarView::inkCircleFollowsTheSeed()
{
    const QRectF bounds(0, 0, 34, 34);
    const quint64 seed = CalendarView::seed(DayKey(QStringLiteral("2026-05-07")));
    // The same seed gives the same path, a neighbouring seed changes it, and the stroke stays
    // within 1 px of the cell bounds.
    const QPainterPath ring = InkCircle(seed).path(bounds);
    QCOMPARE(InkCircle(seed).path(bounds), ring);
    QVERIFY(InkCircle(seed + 1).path(bounds) != ring);
    QVERIFY(bounds.adjusted(-1, -1, 1, 1).contains(ring.boundingRect()));
    // Not closed: the stroke runs on past its start.
    QVERIFY(ring.pointAtPercent(0) != ring.pointAtPercent(1));
}

void TestCalendarView::cellStates()
{
    // Today is 20 January 2025, and the 29th, labelled 正月 here, is selected.
    const auto clock = MockClock::install(beijingMorning(2025, 1, 20));
    CalendarView view;
    view.setAnchor(localNoon(2025, 1, 20));
    view.setSelected(DayKey(QStringLiteral("2025-01-29")));

    const CalendarDay newYear = cell(view, QStringLiteral("2025-01-29"));
    QVERIFY(newYear.isSelected);
    QCOMPARE(newYear.label, QStringLiteral("正月"));
    // A selected day's number is drawn in white.
    QCOMPARE(newYear.dayColor(), QColor(Qt::white));
    // The spoken name joins the Gregorian month and day with the cell's label, and the accessible
    // name of the grid child is exactly that.
    QCOMPARE(newYear.spokenName(), QStringLiteral("1月29日 正月"));
    QCOMPARE(accessibleName(accessibleDay(view, QStringLiteral("2025-01-29"))),
        QStringLiteral("1月29日 正月"));

    const CalendarDay today = cell(view, QStringLiteral("2025-01-20"));
    QVERIFY(today.isToday);
    QVERIFY(!today.isSelected);
    QCOMPARE(today.dayColor(), Style::primaryText);
    QCOMPARE(today.opacity(), 1.0);

    const CalendarDay saturday = cell(view, QStringLiteral("2025-01-25"));
    QVERIFY(saturday.isRed);
    QCOMPARE(saturday.dayColor(), Style::red);
    // Sunday the 26th is red like the Saturday.
    QCOMPARE(cell(view, QStringLiteral("2025-01-26")).dayColor(), Style::red);

    // 1 January 2025 is a Wednesday, so the grid's first cell is Sunday 29 December, drawn at 0.4
    // opacity in secondary text.
    const CalendarDay outside = cell(view, QStringLiteral("2024-12-29"));
    QVERIFY(!outside.inMonth);
    QCOMPARE(outside.opacity(), 0.4);
    QCOMPARE(outside.dayColor(), Style::secondaryText);
    QCOMPARE(accessibleName(accessibleDay(view, QStringLiteral("2025-01-28"))),
        QStringLiteral("1月28日 廿九"));
}

void TestCalendarView::minDayDisablesEarlierCells()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    // With the minimum at the 15th, every earlier cell is disabled, including 26 April from the
    // month before, at 0.3 opacity rather than the 0.4 used for other months.
    view.setMinDay(DayKey(QStringLiteral("2026-05-15")));
    view.setSelected(DayKey(QStringLiteral("2026-05-20")));
    // The view is shown so that mouse clicks reach the grid.
    view.show();
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    const CalendarDay before = cell(view, QStringLiteral("2026-05-14"));
    QVERIFY(before.isDisabled);
    QVERIFY(accessibleDay(view, QStringLiteral("2026-05-14"))->state().disabled);
    QCOMPARE(before.opacity(), 0.3);
    QCOMPARE(cell(view, QStringLiteral("2026-04-26")).opacity(), 0.3);
    // Clicking a disabled day emits nothing and keeps the 20th selected.
    click(view, QStringLiteral("2026-05-14"));
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(view.selected().text(), QStringLiteral("2026-05-20"));

    const CalendarDay first = cell(view, QStringLiteral("2026-05-15"));
    QVERIFY(!first.isDisabled);
    QVERIFY(!accessibleDay(view, QStringLiteral("2026-05-15"))->state().disabled);
    QCOMPARE(first.opacity(), 1.0);
    click(view, QStringLiteral("2026-05-15"));
    QCOMPARE(chosen.count(), 1);
    // The signal's first argument carries the chosen DayKey.
    QCOMPARE(chosen.first().first().value<DayKey>().text(), QStringLiteral("2026-05-15"));

    // nullopt removes the limit.
    view.setMinDay(std::nullopt);
    QVERIFY(!cell(view, QStringLiteral("2026-05-14")).isDisabled);
}

void TestCalendarView::neighbouringMonthCellIsSelectedInPlace()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.show();
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    // 2 June is in the May 2026 grid, which ends on 6 June. Choosing it moves the selection but
    // not the anchor or the title, and the cell keeps its other-month opacity while being drawn
    // white.
    click(view, QStringLiteral("2026-06-02"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(view.selected().text(), QStringLiteral("2026-06-02"));
    QCOMPARE(title(view), QStringLiteral("2026 年 5 月"));
    QCOMPARE(view.anchor().date(), QDate(2026, 5, 7));
    const CalendarDay chosenCell = cell(view, QStringLiteral("2026-06-02"));
    QVERIFY(chosenCell.isSelected);
    QCOMPARE(chosenCell.opacity(), 0.4);
    QCOMPARE(chosenCell.dayColor(), QColor(Qt::white));
}

void TestCalendarView::todaySelectsTodayInBeijing()
{
    // 20:00 on 31 May in New York is already 1 June in Beijing.
    const QDateTime now
        = QDateTime::fromString(QStringLiteral("2026-06-01T08:00:00+08:00"), Qt::ISODate);
    const auto clock = MockClock::install(now);
    CalendarView view;
    view.setAnchor(localNoon(2025, 1, 1));
    view.setSelected(DayKey(QStringLiteral("2025-01-02")));
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    QTest::mouseClick(button(view, QStringLiteral("today")), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // The selection is Beijing's date, not the device's, which may still be 31 May.
    QCOMPARE(view.selected(), BJ::today(0));
    QCOMPARE(view.selected().text(), QStringLiteral("2026-06-01"));
    // The anchor becomes the clock's instant in local time, so the view jumps from January 2025 to
    // June 2026.
    QCOMPARE(view.anchor(), now.toLocalTime());
    QVERIFY(cell(view, QStringLiteral("2026-06-01")).isToday);
    QVERIFY(cell(view, QStringLiteral("2026-06-01")).isSelected);
}

void TestCalendarView::storeGivesHolidaysAndRings()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    // Reminders fall on 7 May (today), 12 May and 2 June; the holiday is on Wednesday 13 May.
    m_service.data.insert(QStringLiteral("reminders"),
        page({reminderJson(QStringLiteral("a"), QStringLiteral("2026-05-07")),
            reminderJson(QStringLiteral("b"), QStringLiteral("2026-05-12")),
            reminderJson(QStringLiteral("c"), QStringLiteral("2026-06-02"))}));
    m_service.data.insert(QStringLiteral("holidays"),
        QJsonObject {{QStringLiteral("list"),
            QJsonArray {QJsonObject {{QStringLiteral("date"), QStringLiteral("2026-05-13")},
                {QStringLiteral("name"), QStringLiteral("休息日")},
                {QStringLiteral("type"), QStringLiteral("holiday")}}}}});
    const auto auth = m_service.makeAuth();
    const auto store = m_service.makeStore();
    // The load is awaited, and the check confirms its data arrived, so the view reads a filled
    // store.
    awaitTask(store->load(*auth, true));
    QVERIFY(!store->dotsByDay().isEmpty());

    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.setStore(store.get());

    // A holiday's name replaces the lunar label and reddens a weekday.
    const CalendarDay holiday = cell(view, QStringLiteral("2026-05-13"));
    QCOMPARE(holiday.label, QStringLiteral("休息日"));
    QVERIFY(holiday.isRed);
    QCOMPARE(holiday.dayColor(), Style::red);
    QCOMPARE(accessibleName(accessibleDay(view, QStringLiteral("2026-05-13"))),
        QStringLiteral("5月13日 休息日"));
    // A day without a holiday keeps its lunar label.
    QCOMPARE(cell(view, QStringLiteral("2026-05-14")).label, QStringLiteral("廿八"));

    // Marks show only when asked, in the shown month, and not on today.
    QVERIFY(!cell(view, QStringLiteral("2026-05-12")).hasRing);
    view.setShowsDots(true);
    QVERIFY(cell(view, QStringLiteral("2026-05-12")).hasRing);
    // Rings are not drawn on today (the 7th), on 2 June outside the month, or on the 11th, which
    // has no reminder.
    QVERIFY(!cell(view, QStringLiteral("2026-05-07")).hasRing);
    QVERIFY(!cell(view, QStringLiteral("2026-06-02")).hasRing);
    QVERIFY(!cell(view, QStringLiteral("2026-05-11")).hasRing);

    // Removing the store drops both the rings and the holiday name, and the 13th falls back to its
    // lunar label.
    view.setStore(nullptr);
    QVERIFY(!cell(view, QStringLiteral("2026-05-12")).hasRing);
    QCOMPARE(cell(view, QStringLiteral("2026-05-13")).label, QStringLiteral("廿七"));
}

void TestCalendarView::daysSitWhereAGridLayoutPutsThem_data()
{
    QTest::addColumn<int>("width");
    // The widths sit around the natural 286 px, so that rounding of spare pixels among the columns
    // is compared too.
    for (const int width : {202, 239, 250, 262, 271, 285, 286, 287, 293, 300, 304, 351, 420})
        QTest::addRow("%d px", width) << width;
}

void TestCalendarView::daysSitWhereAGridLayoutPutsThem()
{
    QFETCH(int, width);
    // The layout the days had as widgets of their own.
    QWidget holder;
    // The reference layout: 42 LaidOutDay widgets in 7 stretched columns, with 1 px between
    // columns and 2 px between rows.
    auto *layout = new QGridLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(1);
    layout->setVerticalSpacing(2);
    QList<LaidOutDay *> laidOut;
    for (int index = 0; index < CalendarGrid::dayCount; ++index) {
        laidOut.append(new LaidOutDay(&holder));
        layout->addWidget(laidOut.constLast(), index / 7, index % 7);
    }
    for (int column = 0; column < 7; ++column)
        layout->setColumnStretch(column, 1);

    CalendarGrid grid;
    QCOMPARE(grid.sizeHint(), layout->sizeHint());
    // Worked: 7 × 40 + 6 × 1 = 286 wide and 6 × 34 + 5 × 2 = 214 high.
    QCOMPARE(grid.sizeHint(), QSize(286, 214));
    // The minimum is 7 × 28 + 6 = 202 px, the narrowest width in the data.
    QCOMPARE(grid.minimumSizeHint(), layout->minimumSize());
    QCOMPARE(grid.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Both get the same width, so every dayRect must equal the geometry the layout gave its
    // widget.
    layout->setGeometry(QRect(0, 0, width, layout->sizeHint().height()));
    grid.resize(width, grid.sizeHint().height());
    for (int index = 0; index < CalendarGrid::dayCount; ++index)
        QCOMPARE(grid.dayRect(index), laidOut.at(index)->geometry());
}

void TestCalendarView::keyboardMovesAndChoosesTheFocusedDay_data()
{
    // Both minDay and chosen use an empty string to mean none.
    QTest::addColumn<QString>("minDay"); // empty: none
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("chosen"); // empty: none

    // May 2026 shows 26 April to 6 June.
    const QString none;
    QTest::newRow("Tab lands on the selected day")
        << none << "2026-05-07" << QList<int> {} << "2026-05-07" << none;
    // The selected 1 July is not in the grid, so focus goes to 3 May, the first day the minimum
    // allows.
    QTest::newRow("else on the month's first day that can be chosen")
        << "2026-05-03"
        << "2026-07-01" << QList<int> {} << "2026-05-03" << none;
    QTest::newRow("right and left")
        << none << "2026-05-07" << QList<int> {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
        << "2026-05-08" << none;
    // From 1 May, two Lefts cross into April and reach the 29th.
    QTest::newRow("left into the month before")
        << none << "2026-05-01" << QList<int> {Qt::Key_Left, Qt::Key_Left} << "2026-04-29" << none;
    QTest::newRow("down and up a week")
        << none << "2026-05-07" << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
        << "2026-05-14" << none;
    // 28 April is in the top row, so Up has nowhere to go.
    QTest::newRow("the top row stops Up")
        << none << "2026-04-28" << QList<int> {Qt::Key_Up} << "2026-04-28" << none;
    // 6 June is the last cell, index 41.
    QTest::newRow("the last day stops Right and Down")
        << none << "2026-06-06" << QList<int> {Qt::Key_Right, Qt::Key_Down} << "2026-06-06" << none;
    QTest::newRow("Return chooses")
        << none << "2026-05-07" << QList<int> {Qt::Key_Right, Qt::Key_Return} << "2026-05-08"
        << "2026-05-08";
    QTest::newRow("Space chooses")
        << none << "2026-05-07" << QList<int> {Qt::Key_Down, Qt::Key_Space} << "2026-05-14"
        << "2026-05-14";
    // From 31 May, two Rights reach 2 June, and Enter chooses it even though it lies in the next
    // month.
    QTest::newRow("Enter chooses a day of the next month")
        << none << "2026-05-31" << QList<int> {Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter}
        << "2026-06-02"
        << "2026-06-02";
    // With the minimum on 7 May, Left focuses the disabled 6th, while Return and Space choose
    // nothing.
    QTest::newRow("a disabled day takes the focus, not the choice")
        << "2026-05-07"
        << "2026-05-07" << QList<int> {Qt::Key_Left, Qt::Key_Return, Qt::Key_Space} << "2026-05-06"
        << none;
}

void TestCalendarView::keyboardMovesAndChoosesTheFocusedDay()
{
    QFETCH(QString, minDay);
    QFETCH(QString, selected);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    QFETCH(QString, chosen);
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    if (!minDay.isEmpty())
        view.setMinDay(DayKey(minDay));
    view.setSelected(DayKey(selected));
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QSignalSpy chosenDays(&view, &CalendarView::selectedChanged);

    // One stop for Tab, after the month bar.
    QToolButton *next = button(view, QStringLiteral("next"));
    // Focusing the Next chevron and pressing Tab checks that the grid is the next tab stop.
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Tab);
    CalendarGrid *grid = view.grid();
    QCOMPARE(QApplication::focusWidget(), grid);
    for (const int key : std::as_const(keys))
        QTest::keyClick(grid, Qt::Key(key));

    // focusedIndex indexes the grid's days().
    QCOMPARE(grid->days().at(grid->focusedIndex()).day.text(), focused);
    // The accessibility tree must report the same focused day, under the same spoken name as its
    // cell.
    QAccessibleInterface *focusedDay = QAccessible::queryAccessibleInterface(grid)->focusChild();
    QVERIFY(focusedDay);
    QVERIFY(focusedDay->state().focused);
    QCOMPARE(focusedDay->text(QAccessible::Name), cell(view, focused).spokenName());
    QCOMPARE(chosenDays.count(), chosen.isEmpty() ? 0 : 1);
    QCOMPARE(view.selected().text(), chosen.isEmpty() ? selected : chosen);
    if (!chosen.isEmpty())
        QCOMPARE(chosenDays.first().first().value<DayKey>().text(), chosen);
    // Escape is not the grid's: it goes on to whatever holds the calendar.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grid, &escape);
    // An unaccepted event is passed on to the parent widgets.
    QVERIFY(!escape.isAccepted());
}

void TestCalendarView::focusedDayIsFilledFaintly()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.setSelected(DayKey(QStringLiteral("2026-05-07")));
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    // Left of the number, inside the rounded fill, of a day neither today nor selected.
    const DayKey tuesday(QStringLiteral("2026-05-12"));
    // The point is 4 px right and 17 px down from each cell's corner. The 20th is sampled too, to
    // show that unfocused plain days look alike.
    const QPoint spot = view.dayRect(tuesday).topLeft() + QPoint(4, 17);
    const QPoint elsewhere
        = view.dayRect(DayKey(QStringLiteral("2026-05-20"))).topLeft() + QPoint(4, 17);
    const QColor plain = pixel(view.grid(), spot);
    QCOMPARE(pixel(view.grid(), elsewhere), plain);

    // focusDay also gives the grid keyboard focus, and only a focused grid draws the fill.
    view.focusDay(tuesday);
    QCOMPARE(QApplication::focusWidget(), view.grid());
    const QColor filled = pixel(view.grid(), spot);
    QVERIFY(filled != plain);
    // Faintly: a touch of the brand colour over the background.
    QVERIFY(std::abs(filled.red() - plain.red()) < 20);
    QVERIFY(std::abs(filled.blue() - plain.blue()) < 20);

    // Down moves focus to the 19th, so the 12th is plain again; clearing focus then removes the
    // fill from the 19th as well.
    QTest::keyClick(view.grid(), Qt::Key_Down);
    QCOMPARE(pixel(view.grid(), spot), plain);
    view.grid()->clearFocus();
    QCOMPARE(pixel(view.grid(),
                 view.dayRect(DayKey(QStringLiteral("2026-05-19"))).topLeft() + QPoint(4, 17)),
        plain);
}

void TestCalendarView::screenReaderSeesEachDay_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("selected");

    // May 2026, days before the 13th disabled, the 14th selected.
    QTest::newRow("the month before, disabled")
        << "2026-04-26" << 0 << "4月26日 初十" << true << false;
    QTest::newRow("the day before the first allowed")
        << "2026-05-12" << 16 << "5月12日 廿六" << true << false;
    QTest::newRow("the first allowed") << "2026-05-13" << 17 << "5月13日 廿七" << false << false;
    QTest::newRow("the selected") << "2026-05-14" << 18 << "5月14日 廿八" << false << true;
}

void TestCalendarView::screenReaderSeesEachDay()
{
    QFETCH(QString, day);
    QFETCH(int, index);
    QFETCH(bool, disabled);
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.setMinDay(DayKey(QStringLiteral("2026-05-13")));
    view.setSelected(DayKey(QStringLiteral("2026-05-14")));
    view.show();
    // Waiting for exposure lets mapToGlobal and the accessible rects give real screen positions.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.grid());
    QVERIFY(grid);
    // The grid is exposed as a table with one button child per cell.
    QCOMPARE(grid->role(), QAccessible::Table);
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("日历"));
    QCOMPARE(grid->childCount(), 42);

    QAccessibleInterface *accessible = grid->child(index);
    QVERIFY(accessible && accessible->isValid());
    QCOMPARE(accessible, accessibleDay(view, day));
    QCOMPARE(accessible->role(), QAccessible::Button);
    QTEST(accessible->text(QAccessible::Name), "name");
    QCOMPARE(bool(accessible->state().disabled), disabled);
    QTEST(bool(accessible->state().selected), "selected");
    QCOMPARE(accessible->parent(), grid);
    QCOMPARE(grid->indexOfChild(accessible), index);
    const QRect area = view.dayRect(DayKey(day));
    // The accessible rect is the dayRect moved into global coordinates, and a hit test at its
    // centre must return the same child.
    QCOMPARE(accessible->rect(), QRect(view.grid()->mapToGlobal(area.topLeft()), area.size()));
    QCOMPARE(grid->childAt(accessible->rect().center().x(), accessible->rect().center().y()),
        accessible);

    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    // Press is offered only on enabled days, and pressing a disabled day emits nothing.
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), !disabled);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(chosen.count(), disabled ? 0 : 1);
    QCOMPARE(view.selected().text(), disabled ? QStringLiteral("2026-05-14") : day);
    // The child's selected state follows the view's selection after the press.
    QCOMPARE(bool(accessible->state().selected), view.selected().text() == day);
}

QTEST_MAIN(TestCalendarView)
#include "tst_calendarview.moc"
