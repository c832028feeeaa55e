// The form's small controls under the offscreen platform, driven the way a user drives them
// (clicks, the keyboard, the menus' popups): chips that ask to be removed, the segmented bar, the
// hour and minute menus around wall times the clocks skip or repeat, and the date field with its
// Gregorian and lunar popovers.
#include "MockClock.h"

#include "calendar/CalendarGrid.h"
#include "calendar/CalendarView.h"
#include "compose/DateField.h"
#include "compose/FlowChips.h"
#include "compose/LunarDayPicker.h"
#include "compose/SegBar.h"
#include "compose/TimeField.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

using namespace tokala;
using namespace tokala::test;

namespace {

// Builds a wall time in the system's time zone, so every expectation made with it follows whatever
// zone the test runs in, and its time of day defaults to midnight.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// timeFieldAcrossClockChanges uses this to pick its New York expectations; every other zone gets
// the Shanghai column.
bool inNewYork()
{
    return QTimeZone::systemTimeZoneId() == QByteArrayLiteral("America/New_York");
}

// Picks the entry `index` of `menu` the way the keyboard does: open the popup, move to the
// entry, press Return.
void choose(QComboBox *menu, int index)
{
    // The popup has to be open first, so that the view is visible and Return reaches it as a
    // user's choice rather than a stray key press.
    menu->showPopup();
    QAbstractItemView *view = menu->view();
    QVERIFY(view->isVisible());
    // Setting the current index only moves the highlight; nothing is chosen until Return, which
    // must also close the popup, as the last check requires.
    view->setCurrentIndex(menu->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->isVisible());
}

// Clicks `day` in the calendar of `view`.
void clickDay(const CalendarView &view, const QString &day)
{
    // The rectangle is taken in the grid's coordinates, because the click is sent to the grid at
    // the centre of that day's cell; an invalid rectangle stops the helper before clicking.
    const QRect area = view.dayRect(DayKey(day));
    QVERIFY(area.isValid());
    QTest::mouseClick(view.grid(), Qt::LeftButton, {}, area.center());
}

QString accessibleName(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    // Yields an empty string when no accessible interface exists, so a name check fails by
    // comparison instead of dereferencing null.
    return interface != nullptr ? interface->text(QAccessible::Name) : QString();
}

using SegItems = QList<std::pair<QVariant, QString>>;

SegItems weeklyModes()
{
    // The order matters to segBarClickAndArrowKeysChoose: "workday" is the second button, "custom"
    // the third, and "interval" the fourth, the one that is clicked.
    return {{QStringLiteral("all"), QStringLiteral("每天")},
        {QStringLiteral("workday"), QStringLiteral("工作日")},
        {QStringLiteral("custom"), QStringLiteral("自选")},
        {QStringLiteral("interval"), QStringLiteral("每隔几天")}};
}

// Which buttons of `bar` are checked, as a list of their labels.
QStringList checkedLabels(const SegBar &bar)
{
    QStringList labels;
    for (const QAbstractButton *button : bar.buttons()) {
        if (button->isChecked())
            labels.append(button->text());
    }
    return labels;
}

} // namespace

class TestFormControls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chipClickAsksToRemoveExactlyItsItem_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("byKeyboard");
        // The rows cover the first, a middle and the last chip, and reach the last one by keyboard
        // rather than mouse.
        QTest::newRow("first, click") << 0 << false;
        QTest::newRow("middle, click") << 1 << false;
        QTest::newRow("last, Space") << 2 << true;
    }
    void chipClickAsksToRemoveExactlyItsItem()
    {
        QFETCH(int, index);
        QFETCH(bool, byKeyboard);
        FlowChips chips;
        const QStringList items {
            QStringLiteral("08:00"), QStringLiteral("12:30"), QStringLiteral("20:00")};
        chips.setItems(items);
        chips.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chips));
        // The spy starts after the chips are shown, so it counts only the emission from the click
        // or key below.
        QSignalSpy deleted(&chips, &FlowChips::deleteRequested);

        QToolButton *chip = chips.chips().at(index);
        // Before any interaction, each chip must carry the removal tooltip and an icon, and expose
        // its item text as the accessible name.
        QCOMPARE(chip->toolTip(), QStringLiteral("点击移除"));
        QCOMPARE(accessibleName(chip), items.at(index));
        QVERIFY(!chip->icon().isNull());
        if (byKeyboard) {
            // Space reaches a button only when it holds focus, so the chip takes focus first; the
            // key click sends both press and release.
            chip->setFocus();
            QTest::keyClick(chip, Qt::Key_Space);
        } else {
            QTest::mouseClick(chip, Qt::LeftButton);
        }

        QCOMPARE(deleted.size(), 1);
        // The signal's argument is the item's text, not its position, so the handler can remove it
        // by value.
        QCOMPARE(deleted.at(0).at(0).toString(), items.at(index));
    }

    void chipsWrapWhenNarrowAndFollowTheirItems()
    {
        FlowChips chips;
        QStringList items;
        // Hours 6 to 20 in steps of 2 give eight zero-padded items, "06:00" through "20:00"; index
        // 3 is "12:00".
        for (int hour = 6; hour < 22; hour += 2)
            items.append(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
        chips.setItems(items);
        // At 160 pixels wide the eight chips cannot share one row; the height comes from
        // heightForWidth, so every wrapped row fits inside the widget.
        chips.resize(160, chips.heightForWidth(160));
        chips.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chips));

        const QList<QToolButton *> shown = chips.chips();
        QCOMPARE(shown.size(), items.size());
        // The first chip sits at the top and the last one lower down, which shows the chips
        // wrapped onto more than one row.
        QCOMPARE(shown.first()->y(), 0);
        QVERIFY(shown.last()->y() > shown.first()->y());
        for (const QToolButton *chip : shown)
            QVERIFY(chip->geometry().right() < chips.width());
        // A narrow width needs more rows, so it must ask for more height than a width of 2000
        // does.
        QVERIFY(chips.heightForWidth(160) > chips.heightForWidth(2000));

        // Removing one the way the form does leaves a chip per remaining item.
        connect(&chips, &FlowChips::deleteRequested, &chips, [&chips](const QString &item) {
            // Mimics the form: removes every copy of the requested item and hands back the rest,
            // which rebuilds the chips.
            QStringList rest = chips.items();
            rest.removeAll(item);
            chips.setItems(rest);
        });
        // The pointer in shown was taken before the rebuild; it is clicked once, and the handler
        // above replaces the chips.
        QTest::mouseClick(shown.at(3), Qt::LeftButton);
        // Pending deferred deletions are flushed first, so findChildren below counts only the
        // chips that exist after the rebuild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(chips.findChildren<QToolButton *>().size(), items.size() - 1);
        QCOMPARE(chips.chips().size(), items.size() - 1);
        QVERIFY(!chips.items().contains(QStringLiteral("12:00")));
        // With "12:00" gone, "14:00" moves up from index 4 to index 3.
        QCOMPARE(chips.chips().at(3)->text(), QStringLiteral("14:00"));
    }

    void segBarHighlightsItsSelectionWithoutSignalling()
    {
        SegBar bar;
        bar.setItems(weeklyModes());
        // The spy is attached before any setSelection call, so the zero at the end covers every
        // programmatic change in this test.
        QSignalSpy changed(&bar, &SegBar::selectionChanged);

        bar.setSelection(QStringLiteral("custom"));
        QCOMPARE(checkedLabels(bar), QStringList {QStringLiteral("自选")});
        QCOMPARE(bar.selection(), QVariant(QStringLiteral("custom")));

        // A value that matches no item unchecks every button instead of leaving the previous one
        // checked.
        bar.setSelection(QStringLiteral("yearly"));
        QCOMPARE(checkedLabels(bar), QStringList());

        // New items keep the selection.
        bar.setSelection(QStringLiteral("workday"));
        // Replacing the items with an equal list reapplies the stored selection, "workday", to the
        // new buttons.
        bar.setItems(weeklyModes());
        QCOMPARE(checkedLabels(bar), QStringList {QStringLiteral("工作日")});
        QCOMPARE(changed.size(), 0);

        // Each button's accessible name must equal its visible label, in item order.
        QStringList names;
        for (QAbstractButton *button : bar.buttons())
            names.append(accessibleName(button));
        QCOMPARE(names,
            (QStringList {QStringLiteral("每天"), QStringLiteral("工作日"), QStringLiteral("自选"),
                QStringLiteral("每隔几天")}));
    }

    void segBarClickAndArrowKeysChoose_data()
    {
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("how"); // 0: click the 4th button, 1: Right, 2: Left

        // Starting on "all", a click on the fourth button must select "interval".
        QTest::newRow("click") << QVariant(QStringLiteral("all"))
                               << QVariant(QStringLiteral("interval")) << QStringLiteral("每隔几天")
                               << 0;
        // From "workday", the second button, Right moves to the third ("custom") and Left to the
        // first ("all").
        QTest::newRow("right arrow")
            << QVariant(QStringLiteral("workday")) << QVariant(QStringLiteral("custom"))
            << QStringLiteral("自选") << 1;
        QTest::newRow("left arrow")
            << QVariant(QStringLiteral("workday")) << QVariant(QStringLiteral("all"))
            << QStringLiteral("每天") << 2;
    }
    void segBarClickAndArrowKeysChoose()
    {
        QFETCH(QVariant, start);
        QFETCH(QVariant, expected);
        QFETCH(QString, label);
        QFETCH(int, how);
        SegBar bar;
        bar.setItems(weeklyModes());
        bar.setSelection(start);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy changed(&bar, &SegBar::selectionChanged);

        if (how == 0) {
            QTest::mouseClick(bar.buttons().at(3), Qt::LeftButton);
        } else {
            // Both arrow rows start on "workday", so the second button is the checked one, and it
            // takes focus to receive the arrow key.
            QAbstractButton *checked = bar.buttons().at(1);
            checked->setFocus();
            QTest::keyClick(checked, how == 1 ? Qt::Key_Right : Qt::Key_Left);
        }

        // A user's action emits exactly once, and the signal carries the new value, not the
        // button's index.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0), expected);
        QCOMPARE(bar.selection(), expected);
        QCOMPARE(checkedLabels(bar), QStringList {label});
    }

    void timeFieldMovesToTheChosenTimeOfTheSameDay_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("hourMenu");
        QTest::addColumn<int>("value");
        QTest::addColumn<QDateTime>("expected");

        // The menus hold 00–23 and 00–59, so the index chosen equals the hour or minute; the
        // field's date never changes in these rows.
        QTest::newRow("minute 5 on 09:30")
            << local(2026, 5, 7, 9, 30) << false << 5 << local(2026, 5, 7, 9, 5);
        // Choosing the minute already shown still emits once, and the 41 seconds are dropped,
        // giving 09:30:00.
        QTest::newRow("seconds dropped")
            << local(2026, 5, 7, 9, 30, 41) << false << 30 << local(2026, 5, 7, 9, 30);
        QTest::newRow("hour 23 on 09:30")
            << local(2026, 5, 7, 9, 30) << true << 23 << local(2026, 5, 7, 23, 30);
        // Hour 0 on 31 December stays on that day: 18:15 becomes 00:15 the same morning, not a
        // time in the next year.
        QTest::newRow("hour 0 on the last day of the year")
            << local(2026, 12, 31, 18, 15) << true << 0 << local(2026, 12, 31, 0, 15);
    }
    void timeFieldMovesToTheChosenTimeOfTheSameDay()
    {
        QFETCH(QDateTime, start);
        QFETCH(bool, hourMenu);
        QFETCH(int, value);
        QFETCH(QDateTime, expected);
        TimeField field;
        field.setDateTime(start);
        // Before any change, the hour menu shows the start's hour zero-padded, for example "09"
        // for 09:30.
        QCOMPARE(field.hourMenu()->currentText(),
            QStringLiteral("%1").arg(start.time().hour(), 2, 10, QLatin1Char('0')));
        QSignalSpy changed(&field, &TimeField::dateTimeChanged);

        // Goes through the popup and Return, as the keyboard does, so the field reacts to a real
        // user choice.
        choose(hourMenu ? field.hourMenu() : field.minuteMenu(), value);

        QCOMPARE(changed.size(), 1);
        QCOMPARE(field.dateTime(), expected);
        QCOMPARE(changed.at(0).at(0).toDateTime(), expected);
        QCOMPARE(field.hourMenu()->currentText(), expected.toString(QStringLiteral("HH")));
        QCOMPARE(field.minuteMenu()->currentText(), expected.toString(QStringLiteral("mm")));
    }

    // New York skips 02:00–03:00 on 8 March 2026 and repeats 01:00–02:00 on 1 November 2026.
    void timeFieldAcrossClockChanges_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("newYork");
        QTest::addColumn<QDateTime>("shanghai");

        // Expectations are absolute instants in UTC, because the local wall times involved are
        // skipped or repeated in New York.
        const auto utc = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
        };
        // In New York, local 02:30 does not exist; the field lands on 03:00 EDT, which is 07:00
        // UTC. Shanghai, at UTC+8, has no gap, and 02:30 is 18:30 UTC on the previous day.
        QTest::newRow("skipped 02:30: the first time after the gap")
            << local(2026, 3, 8, 1, 30) << 2 << utc(3, 8, 7, 0) << utc(3, 7, 18, 30);
        // Hour 3 gives 03:30 EDT (UTC−4), which is 07:30 UTC in New York, and 03:30 in Shanghai,
        // which is 19:30 UTC on 7 March.
        QTest::newRow("the hour after the gap")
            << local(2026, 3, 8, 1, 30) << 3 << utc(3, 8, 7, 30) << utc(3, 7, 19, 30);
        // 01:30 on 1 November happens twice in New York; the first time, still EDT, is 05:30 UTC,
        // and the second would be 06:30. In Shanghai it is 17:30 UTC on 31 October.
        QTest::newRow("repeated 01:30: its first occurrence")
            << local(2026, 11, 1, 9, 30) << 1 << utc(11, 1, 5, 30) << utc(10, 31, 17, 30);
    }
    void timeFieldAcrossClockChanges()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, hour);
        QFETCH(QDateTime, newYork);
        QFETCH(QDateTime, shanghai);
        TimeField field;
        field.setDateTime(start);
        QSignalSpy changed(&field, &TimeField::dateTimeChanged);

        choose(field.hourMenu(), hour);

        const QDateTime expected = inNewYork() ? newYork : shanghai;
        QCOMPARE(changed.size(), 1);
        // The comparison is made in UTC, so two readings of an ambiguous wall time cannot compare
        // equal by accident.
        QCOMPARE(field.dateTime().toUTC(), expected);
        // Even across a gap or a repeat, the chosen time stays on the start's local day.
        QCOMPARE(field.dateTime().toLocalTime().date(), start.date());
        // The menus show the time the field moved to.
        QCOMPARE(
            field.hourMenu()->currentText(), expected.toLocalTime().toString(QStringLiteral("HH")));
    }

    void timeFieldWithoutADayStaysUnchanged()
    {
        TimeField field;
        // A default-built field has no date and time, so choosing a minute has nothing to apply to
        // and emits nothing.
        QSignalSpy changed(&field, &TimeField::dateTimeChanged);
        choose(field.minuteMenu(), 5);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!field.dateTime().isValid());
        // Hour 24 is outside the hour range, so atTime returns no value instead of rolling over to
        // the next day.
        QVERIFY(!TimeField::atTime(local(2026, 5, 7), 24, 0).has_value());
    }

    void timeFieldMenusAreNamed()
    {
        TimeField field;
        // The menus have names even before a time is set.
        QCOMPARE(accessibleName(field.hourMenu()), QStringLiteral("时"));
        QCOMPARE(accessibleName(field.minuteMenu()), QStringLiteral("分"));
        field.setDateTime(local(2026, 5, 7, 9, 30));
        QAccessibleInterface *hour = QAccessible::queryAccessibleInterface(field.hourMenu());
        QCOMPARE(hour->role(), QAccessible::ComboBox);
        // Once a time is set, the hour menu reports its shown text, zero-padded, as its accessible
        // value.
        QCOMPARE(hour->text(QAccessible::Value), QStringLiteral("09"));
        QCOMPARE(field.hourMenu()->count(), 24);
        QCOMPARE(field.minuteMenu()->count(), 60);
        QCOMPARE(field.minuteMenu()->itemText(5), QStringLiteral("05"));
    }

    void dayText_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("text");
        // The text is year, month, day, then two spaces and the weekday; 5 March 2026 is a
        // Thursday.
        QTest::newRow("5 March 2026")
            << local(2026, 3, 5, 9) << QStringLiteral("2026 年 3 月 5 日  周四");
        // At 23:59 the text still names 5 December, so the day comes from the local date, not from
        // rounding the time.
        QTest::newRow("late evening")
            << local(2024, 12, 5, 23, 59) << QStringLiteral("2024 年 12 月 5 日  周四");
        QTest::newRow("Sunday") << local(2026, 3, 1) << QStringLiteral("2026 年 3 月 1 日  周日");
    }
    void dayText()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, text);
        QCOMPARE(DateField::dayText(dateTime), text);

        DateField field;
        field.setDateTime(dateTime);
        QCOMPARE(field.text(), text);
        // With no explicit name, the accessible name is the day text; once a name is set, the day
        // text moves to the Description.
        QCOMPARE(accessibleName(&field), text);
        field.setAccessibleName(QStringLiteral("哪一天"));
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&field);
        QCOMPARE(interface->role(), QAccessible::Button);
        QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("哪一天"));
        QCOMPARE(interface->text(QAccessible::Description), text);
    }

    void dateFieldRefusesDaysBeforeItsMinimum()
    {
        // The mock clock sets "today": 02:00 UTC on 7 May falls on 6 or 7 May in every zone, which
        // is before the 9 May minimum used below.
        const auto clock = MockClock::install(QDateTime(QDate(2026, 5, 7), QTime(2, 0), Qt::UTC));
        DateField field;
        field.setDateTime(local(2026, 5, 7, 10, 0));
        field.setMinDay(DayKey(QStringLiteral("2026-05-07")));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy changed(&field, &DateField::dateTimeChanged);

        QTest::mouseClick(&field, Qt::LeftButton);
        QVERIFY(field.isOpen());
        QVERIFY(field.calendar()->isVisible());
        // Opening selects the field's own day in the calendar.
        QCOMPARE(field.calendar()->selected(), DayKey(QStringLiteral("2026-05-07")));

        const auto yesterday = field.calendar()->dayState(DayKey(QStringLiteral("2026-05-06")));
        QVERIFY(yesterday.has_value());
        QVERIFY(yesterday->isDisabled);
        // A click on a disabled day emits nothing, leaves the popover open and keeps the value.
        clickDay(*field.calendar(), QStringLiteral("2026-05-06"));
        QCOMPARE(changed.size(), 0);
        QVERIFY(field.isOpen());
        QCOMPARE(field.dateTime(), local(2026, 5, 7, 10, 0));

        const auto tomorrow = field.calendar()->dayState(DayKey(QStringLiteral("2026-05-08")));
        QVERIFY(tomorrow.has_value());
        QVERIFY(!tomorrow->isDisabled);
        clickDay(*field.calendar(), QStringLiteral("2026-05-08"));
        QCOMPARE(changed.size(), 1);
        // Picking a day sets that day at midnight; the field's previous 10:00 is dropped.
        QCOMPARE(field.dateTime(), local(2026, 5, 8));
        QCOMPARE(changed.at(0).at(0).toDateTime(), local(2026, 5, 8));
        QVERIFY(!field.isOpen());
        // 8 May 2026 is a Friday.
        QCOMPARE(field.text(), QStringLiteral("2026 年 5 月 8 日  周五"));

        // Nor through 今天 when today is before the minimum.
        field.setMinDay(DayKey(QStringLiteral("2026-05-09")));
        // Reopens from code; the 今天 button is found by its label among the calendar's tool
        // buttons.
        field.setOpen(true);
        QToolButton *today = nullptr;
        for (QToolButton *button : field.calendar()->findChildren<QToolButton *>()) {
            if (button->text() == QStringLiteral("今天"))
                today = button;
        }
        QVERIFY(today != nullptr);
        QTest::mouseClick(today, Qt::LeftButton);
        // Today is disabled under the new minimum, so the count stays at 1 and the value stays on
        // 8 May.
        QCOMPARE(changed.size(), 1);
        QVERIFY(field.isOpen());
        QCOMPARE(field.dateTime(), local(2026, 5, 8));
    }

    void dateFieldOpensFromTheKeyboardAndClosesOnEscapeOrAClick()
    {
        DateField field;
        field.setDateTime(local(2026, 3, 5, 9));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy changed(&field, &DateField::dateTimeChanged);
        // Strong focus lets both Tab and a click give the field the keyboard, which the key
        // presses below rely on.
        QCOMPARE(field.focusPolicy(), Qt::StrongFocus);

        // Space opens the popover and moves focus into the grid.
        QTest::keyClick(&field, Qt::Key_Space);
        QVERIFY(field.isOpen());
        // The keyboard is in the calendar, on the day shown.
        CalendarGrid *grid = field.calendar()->grid();
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->days().at(grid->focusedIndex()).day, DayKey(QStringLiteral("2026-03-05")));
        // Escape is sent to the grid, where focus now is, and it closes the whole popover.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!field.isOpen());

        // Alt+Down is a second key that opens the popover.
        QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(field.isOpen());
        // A click on the field while it is open closes the popover and does not reopen it.
        QTest::mouseClick(&field, Qt::LeftButton);
        QVERIFY(!field.isOpen());
        QTest::mouseClick(&field, Qt::LeftButton);
        QVERIFY(field.isOpen());
        QTest::mouseClick(&field, Qt::LeftButton);
        QVERIFY(!field.isOpen());
        // Opening and closing never change the value or emit.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(field.dateTime(), local(2026, 3, 5, 9));
    }

    void lunarPickerEditsTheMonthAndDayNumbers_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<QString>("text");
        // The picker edits the stored month and day numbers, and the text shows them in lunar
        // style: month 8, day 8 gives 2026-08-08 at midnight, shown as "八月初八".
        QTest::newRow("八月初八") << local(2026, 5, 7, 10) << local(2026, 8, 8)
                                  << QStringLiteral("八月初八");
        // Neither 2026 nor 2027 has 29 February, so the expected date lies in 2028.
        QTest::newRow("二月廿九 waits for a leap year")
            << local(2026, 5, 7, 10) << local(2028, 2, 29) << QStringLiteral("二月廿九");
    }
    void lunarPickerEditsTheMonthAndDayNumbers()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, expected);
        QFETCH(QString, text);
        DateField field;
        field.setLunar(true);
        field.setDateTime(start);
        // 2026-05-07 in lunar mode reads "五月初七", month 5 and day 7.
        QCOMPARE(field.text(), QStringLiteral("五月初七"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy changed(&field, &DateField::dateTimeChanged);

        QTest::keyClick(&field, Qt::Key_Return);
        QVERIFY(field.isOpen());
        LunarDayPicker *picker = field.lunarPicker();
        QVERIFY(picker->isVisible());
        // In lunar mode the picker replaces the Gregorian calendar.
        QVERIFY(!field.calendar()->isVisible());
        QCOMPARE(picker->month(), 5);
        QCOMPARE(picker->day(), 7);

        // A month click alone commits nothing; only the day click that follows sets the value and
        // closes the popover.
        QTest::mouseClick(picker->monthButton(expected.date().month()), Qt::LeftButton);
        QCOMPARE(changed.size(), 0);
        QVERIFY(field.isOpen());
        QTest::mouseClick(picker->dayButton(expected.date().day()), Qt::LeftButton);

        QCOMPARE(changed.size(), 1);
        QCOMPARE(field.dateTime(), expected);
        QVERIFY(!field.isOpen());
        QCOMPARE(field.text(), text);
    }

    void lunarPickerFromTheKeyboard()
    {
        DateField field;
        field.setLunar(true);
        field.setDateTime(local(2026, 8, 7, 10));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy changed(&field, &DateField::dateTimeChanged);

        QTest::keyClick(&field, Qt::Key_Space);
        LunarDayPicker *picker = field.lunarPicker();
        QAbstractButton *seventh = picker->dayButton(7);
        // Opening puts focus on the button of the current day, 7.
        QCOMPARE(QApplication::focusWidget(), seventh);
        // An arrow only moves the focus; it chooses nothing.
        QTest::keyClick(seventh, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), picker->dayButton(8));
        QCOMPARE(changed.size(), 0);
        // Down from 8 lands on 14, six buttons further on; Up returns to 8, and Space on 8 commits
        // it.
        QTest::keyClick(picker->dayButton(8), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), picker->dayButton(14));
        QTest::keyClick(picker->dayButton(14), Qt::Key_Up);
        QTest::keyClick(picker->dayButton(8), Qt::Key_Space);

        QCOMPARE(changed.size(), 1);
        // The commit keeps the year and resets the time to midnight.
        QCOMPARE(field.dateTime(), local(2026, 8, 8));
        QCOMPARE(field.text(), QStringLiteral("八月初八"));
        QCOMPARE(accessibleName(picker->dayButton(8)), QStringLiteral("初八"));
        // Month 12's accessible name is "腊月", not a plain "十二月".
        QCOMPARE(accessibleName(picker->monthButton(12)), QStringLiteral("腊月"));
    }

    void lunarPickerOffersNoThirtiethOfTheSecondMonth()
    {
        LunarDayPicker picker;
        QSignalSpy chosen(&picker, &LunarDayPicker::monthDayChosen);
        // Starting on 1/30, the 30th is still available.
        picker.setMonthDay(1, 30);
        QVERIFY(picker.dayButton(30)->isEnabled());
        QTest::mouseClick(picker.monthButton(2), Qt::LeftButton);
        // Month 2 has no 30th, so that button is disabled and the chosen day is cleared to 0,
        // while the 29th stays available.
        QVERIFY(!picker.dayButton(30)->isEnabled());
        QCOMPARE(picker.day(), 0);
        QVERIFY(picker.dayButton(29)->isEnabled());
        // Changing the month, even when it clears the day, emits nothing.
        QCOMPARE(chosen.size(), 0);
    }
};

QTEST_MAIN(TestFormControls)
#include "tst_formcontrols.moc"
