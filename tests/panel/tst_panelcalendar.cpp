// The calendar tab: the month above the chosen day's reminders.
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "calendar/CalendarGrid.h"
#include "calendar/CalendarView.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Walks the model's rows in order and collects the display text of each row whose kind matches, so
// a check can target just the day headers or just the reminders; no matching rows gives an empty
// list.
QStringList rowTexts(const PanelListView &list, RowKind kind)
{
    QStringList texts;
    const PanelListModel *model = list.panelModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->rowAt(row).kind == kind)
            texts.append(model->index(row).data().toString());
    }
    return texts;
}

} // namespace

class TestPanelCalendar final : public QObject
{
    Q_OBJECT

private:
    // One fake service serves every test: it is started once in initTestCase and reset before each
    // test by init, so each test fills in its own data after that reset.
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void choosingADayListsItsReminders()
    {
        // The clock's day, 2026-05-07, is where the calendar starts, which is why only that day's
        // reminder is listed before any click and why 今天 returns to it.
        const auto clock = MockClock::install(now());
        // One reminder lies on today, one later in the same month and one in the next month, so
        // each selection step has exactly one reminder to show.
        m_service.data.insert(QStringLiteral("reminders"),
            page({reminderJson(QStringLiteral("t"), QStringLiteral("2026-05-07"),
                      QStringLiteral("todo"), QStringLiteral("周会")),
                reminderJson(QStringLiteral("s"), QStringLiteral("2026-05-09"),
                    QStringLiteral("todo"), QStringLiteral("取快递")),
                reminderJson(QStringLiteral("j"), QStringLiteral("2026-06-02"),
                    QStringLiteral("todo"), QStringLiteral("体检"))}));
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // The false argument asks for the full panel; onlyTheCalendarTabShowsTheMonth shows that
        // the popup variant (true) has no calendar.
        const auto panel = shownPanel(*auth, *store, false);
        const auto *calendar = panel->findChild<CalendarView *>();
        QVERIFY(calendar && calendar->isVisible());
        // The calendar tab's list is found by its object name, and the checks below read its rows
        // through rowTexts.
        const auto *list = child<PanelListView>(*panel, QStringLiteral("content.calendar"));
        QCOMPARE(rowTexts(*list, RowKind::reminder), QStringList {QStringLiteral("周会")});

        // The day with a reminder carries a ring; picking it lists its reminders.
        const DayKey saturday(QStringLiteral("2026-05-09"));
        // The ring is checked before clicking, so the check covers the day's look and not only its
        // selection.
        QVERIFY(calendar->dayState(saturday).value().hasRing);
        // The click goes to the grid widget at the centre of the day's cell, the way a user would
        // pick it.
        QTest::mouseClick(
            calendar->grid(), Qt::LeftButton, {}, calendar->dayRect(saturday).center());
        runPendingEvents();
        // Both the panel and the calendar must agree on the selected day.
        QCOMPARE(panel->selectedDay().text(), QStringLiteral("2026-05-09"));
        QCOMPARE(calendar->selected().text(), QStringLiteral("2026-05-09"));
        // The header gives the day as month, day and weekday: 5月9日 周六 for 2026-05-09.
        QCOMPARE(rowTexts(*list, RowKind::dayHeader), QStringList {QStringLiteral("5月9日 周六")});
        QCOMPARE(rowTexts(*list, RowKind::reminder), QStringList {QStringLiteral("取快递")});

        // A day of the next month, from the same grid.
        const QRect nextMonth = calendar->dayRect(DayKey(QStringLiteral("2026-06-02")));
        // A valid rect shows that the May grid also lays out this June day, so it can be clicked
        // without moving to the next month.
        QVERIFY(nextMonth.isValid());
        QTest::mouseClick(calendar->grid(), Qt::LeftButton, {}, nextMonth.center());
        runPendingEvents();
        QCOMPARE(rowTexts(*list, RowKind::reminder), QStringList {QStringLiteral("体检")});

        // 今天 comes back.
        QTest::mouseClick(
            child<QAbstractButton>(*calendar, QStringLiteral("calendar.today")), Qt::LeftButton);
        runPendingEvents();
        // After 今天 the selection returns to the clock's day and the list goes back to that day's
        // reminder.
        QCOMPARE(panel->selectedDay().text(), QStringLiteral("2026-05-07"));
        QCOMPARE(rowTexts(*list, RowKind::reminder), QStringList {QStringLiteral("周会")});
    }

    // Switching to the 全部 tab hides the calendar and switching back shows it again; a compact
    // popup built on the same stores contains no CalendarView at all.
    void onlyTheCalendarTabShowsTheMonth()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        const auto *calendar = panel->findChild<CalendarView *>();
        child<QAbstractButton>(*panel, QStringLiteral("mode.all"))->click();
        QVERIFY(!calendar->isVisible());
        child<QAbstractButton>(*panel, QStringLiteral("mode.calendar"))->click();
        QVERIFY(calendar->isVisible());
        // The popup has no calendar.
        const auto popup = shownPanel(*auth, *store, true);
        QVERIFY(!popup->findChild<CalendarView *>());
    }
};

QTEST_MAIN(TestPanelCalendar)
#include "tst_panelcalendar.moc"
