#include "calendar/CalendarCell.h"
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
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Ten in the morning of a day in Beijing: still the day before in New York.
QDateTime beijingMorning(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 0), BJ::timeZone());
}

QStringList texts(const QList<DayKey> &days)
{
    QStringList result;
    for (const DayKey &day : days)
        result.append(day.text());
    return result;
}

CalendarCell *cell(const CalendarView &view, const QString &day)
{
    return view.findChild<CalendarCell *>(QStringLiteral("calendar.day.") + day);
}

QToolButton *button(const CalendarView &view, const QString &name)
{
    return view.findChild<QToolButton *>(QStringLiteral("calendar.") + name);
}

QString title(const CalendarView &view)
{
    return view.findChild<QLabel *>(QStringLiteral("calendar.title"))->text();
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

class TestCalendarView final : public QObject
{
    Q_OBJECT

private:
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
};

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
    QTest::newRow("May 2026, from a Friday") << localNoon(2026, 5, 1) << "2026-04-26"
                                             << "2026-06-06" << 6;
    QTest::newRow("first minute of the month")
        << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << "2026-03-01"
        << "2026-04-11" << 11;
}

void TestCalendarView::days()
{
    QFETCH(QDateTime, anchor);
    QFETCH(int, cellsOfNextMonth);
    const QList<DayKey> days = CalendarView::days(anchor);
    QCOMPARE(days.size(), 42);
    QTEST(days.first().text(), "first");
    QTEST(days.last().text(), "last");
    QCOMPARE(days.first().date().dayOfWeek(), int(Qt::Sunday));
    for (qsizetype index = 1; index < days.size(); ++index)
        QCOMPARE(days.at(index - 1).date().addDays(1), days.at(index).date());
    const QString next = anchor.date().addMonths(1).toString(QStringLiteral("yyyy-MM"));
    QCOMPARE(texts(days).filter(QRegularExpression(u'^' + next)).size(), cellsOfNextMonth);
}

void TestCalendarView::monthBar()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    QCOMPARE(title(view), QStringLiteral("2026 年 5 月"));
    QCOMPARE(CalendarView::monthTitle(localNoon(2024, 12, 1)), QStringLiteral("2024 年 12 月"));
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

    const QStringList header {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
        QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (int index = 0; index < header.size(); ++index) {
        const auto *symbol
            = view.findChild<QLabel *>(QStringLiteral("calendar.week.%1").arg(index));
        QCOMPARE(symbol->text(), header.at(index));
        const QColor color = symbol->palette().color(QPalette::WindowText);
        const bool weekend = index == 0 || index == 6;
        QCOMPARE(color.rgb(), weekend ? Style::red.rgb() : Style::secondaryText.rgb());
        QCOMPARE(qRound(color.alphaF() * 100), weekend ? 75 : 100);
    }
}

void TestCalendarView::chevronsShiftTheMonthClampingTheDay()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 1, 31));
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    QTest::mouseClick(button(view, QStringLiteral("next")), Qt::LeftButton);
    QCOMPARE(view.anchor().date(), QDate(2026, 2, 28));
    QCOMPARE(title(view), QStringLiteral("2026 年 2 月"));
    QVERIFY(cell(view, QStringLiteral("2026-03-14")));

    QTest::mouseClick(button(view, QStringLiteral("previous")), Qt::LeftButton);
    QTest::mouseClick(button(view, QStringLiteral("previous")), Qt::LeftButton);
    QCOMPARE(view.anchor().date(), QDate(2025, 12, 28));
    QCOMPARE(title(view), QStringLiteral("2025 年 12 月"));
    // Moving the month chooses nothing.
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(view.selected().text(), QStringLiteral("2026-05-07"));
}

void TestCalendarView::seed()
{
    // DJB2 by hand: h = 5381, then h × 33 + byte for each byte.
    QCOMPARE(CalendarView::seed(DayKey()), quint64(5381));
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
    const QPainterPath ring = InkCircle(seed).path(bounds);
    QCOMPARE(InkCircle(seed).path(bounds), ring);
    QVERIFY(InkCircle(seed + 1).path(bounds) != ring);
    QVERIFY(bounds.adjusted(-1, -1, 1, 1).contains(ring.boundingRect()));
    // Not closed: the stroke runs on past its start.
    QVERIFY(ring.pointAtPercent(0) != ring.pointAtPercent(1));
}

void TestCalendarView::cellStates()
{
    const auto clock = MockClock::install(beijingMorning(2025, 1, 20));
    CalendarView view;
    view.setAnchor(localNoon(2025, 1, 20));
    view.setSelected(DayKey(QStringLiteral("2025-01-29")));

    CalendarCell *newYear = cell(view, QStringLiteral("2025-01-29"));
    QVERIFY(newYear->state().isSelected);
    QCOMPARE(newYear->state().label, QStringLiteral("正月"));
    QCOMPARE(newYear->dayColor(), QColor(Qt::white));
    QCOMPARE(accessibleName(newYear), QStringLiteral("1月29日 正月"));

    CalendarCell *today = cell(view, QStringLiteral("2025-01-20"));
    QVERIFY(today->state().isToday);
    QVERIFY(!today->state().isSelected);
    QCOMPARE(today->dayColor(), Style::primaryText);
    QCOMPARE(today->opacity(), 1.0);

    CalendarCell *saturday = cell(view, QStringLiteral("2025-01-25"));
    QVERIFY(saturday->state().isRed);
    QCOMPARE(saturday->dayColor(), Style::red);
    QCOMPARE(cell(view, QStringLiteral("2025-01-26"))->dayColor(), Style::red);

    CalendarCell *outside = cell(view, QStringLiteral("2024-12-29"));
    QVERIFY(!outside->state().inMonth);
    QCOMPARE(outside->opacity(), 0.4);
    QCOMPARE(outside->dayColor(), Style::secondaryText);
    QCOMPARE(
        accessibleName(cell(view, QStringLiteral("2025-01-28"))), QStringLiteral("1月28日 廿九"));
}

void TestCalendarView::minDayDisablesEarlierCells()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.setMinDay(DayKey(QStringLiteral("2026-05-15")));
    view.setSelected(DayKey(QStringLiteral("2026-05-20")));
    view.show();
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    CalendarCell *before = cell(view, QStringLiteral("2026-05-14"));
    QVERIFY(before->state().isDisabled);
    QVERIFY(!before->isEnabled());
    QCOMPARE(before->opacity(), 0.3);
    QCOMPARE(cell(view, QStringLiteral("2026-04-26"))->opacity(), 0.3);
    QTest::mouseClick(before, Qt::LeftButton);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(view.selected().text(), QStringLiteral("2026-05-20"));

    CalendarCell *first = cell(view, QStringLiteral("2026-05-15"));
    QVERIFY(first->isEnabled());
    QCOMPARE(first->opacity(), 1.0);
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().value<DayKey>().text(), QStringLiteral("2026-05-15"));

    view.setMinDay(std::nullopt);
    QVERIFY(cell(view, QStringLiteral("2026-05-14"))->isEnabled());
}

void TestCalendarView::neighbouringMonthCellIsSelectedInPlace()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.show();
    QSignalSpy chosen(&view, &CalendarView::selectedChanged);

    QTest::mouseClick(cell(view, QStringLiteral("2026-06-02")), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(view.selected().text(), QStringLiteral("2026-06-02"));
    QCOMPARE(title(view), QStringLiteral("2026 年 5 月"));
    QCOMPARE(view.anchor().date(), QDate(2026, 5, 7));
    CalendarCell *chosenCell = cell(view, QStringLiteral("2026-06-02"));
    QVERIFY(chosenCell->state().isSelected);
    QCOMPARE(chosenCell->opacity(), 0.4);
    QCOMPARE(chosenCell->dayColor(), QColor(Qt::white));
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
    QCOMPARE(view.selected(), BJ::today(0));
    QCOMPARE(view.selected().text(), QStringLiteral("2026-06-01"));
    QCOMPARE(view.anchor(), now.toLocalTime());
    QVERIFY(cell(view, QStringLiteral("2026-06-01"))->state().isToday);
    QVERIFY(cell(view, QStringLiteral("2026-06-01"))->state().isSelected);
}

void TestCalendarView::storeGivesHolidaysAndRings()
{
    const auto clock = MockClock::install(beijingMorning(2026, 5, 7));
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
    awaitTask(store->load(*auth, true));
    QVERIFY(!store->dotsByDay().isEmpty());

    CalendarView view;
    view.setAnchor(localNoon(2026, 5, 7));
    view.setStore(store.get());

    // A holiday's name replaces the lunar label and reddens a weekday.
    CalendarCell *holiday = cell(view, QStringLiteral("2026-05-13"));
    QCOMPARE(holiday->state().label, QStringLiteral("休息日"));
    QVERIFY(holiday->state().isRed);
    QCOMPARE(holiday->dayColor(), Style::red);
    QCOMPARE(accessibleName(holiday), QStringLiteral("5月13日 休息日"));
    QCOMPARE(cell(view, QStringLiteral("2026-05-14"))->state().label, QStringLiteral("廿八"));

    // Marks show only when asked, in the shown month, and not on today.
    QVERIFY(!cell(view, QStringLiteral("2026-05-12"))->state().hasRing);
    view.setShowsDots(true);
    QVERIFY(cell(view, QStringLiteral("2026-05-12"))->state().hasRing);
    QVERIFY(!cell(view, QStringLiteral("2026-05-07"))->state().hasRing);
    QVERIFY(!cell(view, QStringLiteral("2026-06-02"))->state().hasRing);
    QVERIFY(!cell(view, QStringLiteral("2026-05-11"))->state().hasRing);

    view.setStore(nullptr);
    QVERIFY(!cell(view, QStringLiteral("2026-05-12"))->state().hasRing);
    QCOMPARE(cell(view, QStringLiteral("2026-05-13"))->state().label, QStringLiteral("廿七"));
}

QTEST_MAIN(TestCalendarView)
#include "tst_calendarview.moc"
