/*
 * Table-driven Qt tests for dueDays and nextDateChangesAt, which turn a reminder's type, JSON
 * config, time, advance days and completed days into the next due day and the day to fire its
 * notice. Most slots pair a _data method that fills a single Row column with the shared check(),
 * which parses the config, calls dueDays and compares both dates, using an invalid QDate for "no
 * due day". The expectations judge every day in Beijing time, whatever zone "now" carries. Two
 * property tests walk two years day by day, or sample every three hours, to prove the due day
 * stays put until it changes.
 */
#include "schedule/Schedule.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace tokala::devserver;
using namespace Qt::Literals::StringLiterals;

// One row of a due-day table: the reminder, the moment, and the expected days (an invalid date
// stands for "no due day").
struct Row {
    // Reminder kind copied straight into ScheduleInput::type; an unknown or empty kind is expected
    // to give no due day.
    QString type;
    // JSON text, parsed by parseConfig before each call, so JSON that does not parse aborts the
    // whole run instead of failing one row.
    QByteArray config;
    // Moment handed to dueDays; it may carry any zone, and an invalid value is a case of its own.
    QDateTime now;
    QDate expectedNext;
    QDate expectedFire; // invalid together with expectedNext, or the same day when left invalid
    // Notice lead in days; the rows expect negative values to count as zero and large ones to be
    // bounded by kMaxAdvanceDays.
    qint64 advanceDays = 0;
    // The reminder's time of day; health rows fall back to it when the config has no usable
    // intervals.
    QString time = QStringLiteral("09:00");
    QDate doneThrough; // invalid: none
};
// Registering Row lets QTest carry a whole case through one data column and QFETCH it back by
// value.
Q_DECLARE_METATYPE(Row)

class TestSchedule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneShot_data();
    // Each table slot only runs check() on the current row; QTest calls the matching _data method
    // first to build the rows.
    void oneShot() { check(); }
    void solarBirthday_data();
    void solarBirthday() { check(); }
    void lunarBirthday_data();
    void lunarBirthday() { check(); }
    void annual_data();
    void annual() { check(); }
    void weekly_data();
    void weekly() { check(); }
    void interval_data();
    void interval() { check(); }
    void health_data();
    void health() { check(); }
    void doneThrough_data();
    void doneThrough() { check(); }
    void advanceDays_data();
    void advanceDays() { check(); }
    void malformed_data();
    void malformed() { check(); }
    void otherZones_data();
    void otherZones() { check(); }
    // Not table-driven: calls dueDays directly at three chosen moments.
    void lunarBirthdayIsNeverInALeapMonth();
    void everyDayOfTwoYearsHasOneDueDay_data();
    void everyDayOfTwoYearsHasOneDueDay();
    void nextDateHoldsUntilItChanges_data();
    void nextDateHoldsUntilItChanges();

private:
    // Reads the current Row with QFETCH, so it works only while QTest is running a data-driven
    // slot.
    static void check();
};

namespace {

// The zone every expected day is written in; built once at static initialisation and shared by all
// rows.
const QTimeZone kShanghai(QByteArrayLiteral("Asia/Shanghai"));
// Used only to build a "now" whose local day differs from the Beijing day.
const QTimeZone kNewYork(QByteArrayLiteral("America/New_York"));

// Builds a Beijing wall-clock moment, 10:00 unless an hour is given.
QDateTime beijing(int year, int month, int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kShanghai);
}

QDate day(int year, int month, int dayOfMonth)
{
    return QDate(year, month, dayOfMonth);
}

// 2026-05-07 is a Thursday.
const QDateTime kThursday = beijing(2026, 5, 7);

// Every table except the two property tests uses this single Row column;
// nextDateHoldsUntilItChanges adds a second one after it.
void addColumns()
{
    QTest::addColumn<Row>("row");
}

// The row name is what a failure report shows, so it describes the case.
void add(const char *name, const Row &row)
{
    QTest::newRow(name) << row;
}

// A row without advance days, time or completion.
Row row(const QString &type, const QByteArray &config, const QDateTime &now, QDate next)
{
    // The expected fire day is set equal to the expected next day, so a row sets expectedFire
    // itself only when advanceDays should move it.
    return Row {type, config, now, next, next, 0, QStringLiteral("09:00"), QDate()};
}

QJsonObject parseConfig(const QByteArray &text)
{
    // Zero-initialised so error.error reads NoError unless fromJson reports a problem.
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A typo in test data stops the run instead of silently testing an empty object, which would
    // look like one of the malformed rows.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad JSON in test data: %s", text.constData());
    return document.object();
}

std::optional<QDate> optionalDay(QDate date)
{
    // Converts Row's invalid-date convention into the optional dueDays takes and returns, so
    // QCOMPARE sees nullopt for "no due day".
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

void TestSchedule::check()
{
    QFETCH(Row, row);
    ScheduleInput input;
    input.type = row.type;
    input.config = parseConfig(row.config);
    input.advanceDays = row.advanceDays;
    input.time = row.time;

    // doneThrough is passed as nullopt whenever the row leaves it invalid.
    const DueDays due = dueDays(input, row.now, optionalDay(row.doneThrough));

    QCOMPARE(due.nextDate, optionalDay(row.expectedNext));
    // Compared even without an advance; then row() has already made expectedFire equal
    // expectedNext.
    QCOMPARE(due.nextFireDate, optionalDay(row.expectedFire));
}

void TestSchedule::oneShot_data()
{
    addColumns();
    add("todo later", row(u"todo"_s, R"({"date":"2026-06-01"})", kThursday, day(2026, 6, 1)));
    add("todo today", row(u"todo"_s, R"({"date":"2026-05-07"})", kThursday, day(2026, 5, 7)));
    add("todo today after its time",
        row(u"todo"_s, R"({"date":"2026-05-07"})", beijing(2026, 5, 7, 23, 59), day(2026, 5, 7)));
    add("todo overdue keeps its day",
        row(u"todo"_s, R"({"date":"2026-05-01"})", kThursday, day(2026, 5, 1)));
    add("todo years overdue",
        row(u"todo"_s, R"({"date":"2019-12-31"})", kThursday, day(2019, 12, 31)));
    add("todo unpadded date", row(u"todo"_s, R"({"date":"2026-6-1"})", kThursday, day(2026, 6, 1)));
    add("todo ignores other keys",
        row(u"todo"_s, R"({"date":"2026-06-01","target_date":"2026-07-01","month":3})", kThursday,
            day(2026, 6, 1)));
    add("countdown later",
        row(u"countdown"_s, R"({"target_date":"2026-12-31"})", kThursday, day(2026, 12, 31)));
    add("countdown overdue",
        row(u"countdown"_s, R"({"target_date":"2026-05-06"})", kThursday, day(2026, 5, 6)));
    // Only target_date is read for a countdown, so a config holding just "date" gives no due day.
    add("countdown reads target_date, not date",
        row(u"countdown"_s, R"({"date":"2026-06-01"})", kThursday, QDate()));
    add("todo in a leap day",
        row(u"todo"_s, R"({"date":"2028-02-29"})", kThursday, day(2028, 2, 29)));
}

// Solar birthdays recur yearly on month and day; today counts at any hour, and is_lunar false,
// absent or null all select the solar keys.
void TestSchedule::solarBirthday_data()
{
    addColumns();
    add("later this year",
        row(u"birthday"_s, R"({"is_lunar":false,"month":5,"day":20})", kThursday,
            day(2026, 5, 20)));
    add("is_lunar absent reads solar",
        row(u"birthday"_s, R"({"month":5,"day":20})", kThursday, day(2026, 5, 20)));
    add("is_lunar null reads solar",
        row(u"birthday"_s, R"({"is_lunar":null,"month":5,"day":20})", kThursday, day(2026, 5, 20)));
    add("today counts",
        row(u"birthday"_s, R"({"is_lunar":false,"month":5,"day":7})", kThursday, day(2026, 5, 7)));
    {
        // 08:00 has passed at 23:30, yet the birthday is still due today: the reminder's time does
        // not move a yearly occurrence.
        Row afterItsTime = row(u"birthday"_s, R"({"is_lunar":false,"month":5,"day":7})",
            beijing(2026, 5, 7, 23, 30), day(2026, 5, 7));
        afterItsTime.time = QStringLiteral("08:00");
        add("today counts after its time", afterItsTime);
    }
    add("passed this year moves to next",
        row(u"birthday"_s, R"({"is_lunar":false,"month":3,"day":1})", kThursday, day(2027, 3, 1)));
    add("yesterday moves a year",
        row(u"birthday"_s, R"({"is_lunar":false,"month":5,"day":6})", kThursday, day(2027, 5, 6)));
    // 29 February in a common year is expected on 28 February: from 2026-01-10 that is 2026-02-28,
    // and from 2026-03-01 it moves to 2027-02-28 because 2027 is common too.
    add("29 February in a common year falls on 28 February",
        row(u"birthday"_s, R"({"is_lunar":false,"month":2,"day":29})", beijing(2026, 1, 10),
            day(2026, 2, 28)));
    add("29 February after 28 February of a common year",
        row(u"birthday"_s, R"({"is_lunar":false,"month":2,"day":29})", beijing(2026, 3, 1),
            day(2027, 2, 28)));
    // From 2027-03-01 the next year, 2028, is a leap year, so the real 29 February is due.
    add("29 February in a leap year",
        row(u"birthday"_s, R"({"is_lunar":false,"month":2,"day":29})", beijing(2027, 3, 1),
            day(2028, 2, 29)));
    add("29 February on the leap day itself",
        row(u"birthday"_s, R"({"is_lunar":false,"month":2,"day":29})", beijing(2028, 2, 29, 23, 0),
            day(2028, 2, 29)));
    add("28 February stays in a leap year",
        row(u"birthday"_s, R"({"is_lunar":false,"month":2,"day":28})", beijing(2028, 2, 1),
            day(2028, 2, 28)));
    // Crossing the year: 23:59 on 31 December already looks forward to 1 January.
    add("new year's day seen on new year's eve",
        row(u"birthday"_s, R"({"is_lunar":false,"month":1,"day":1})", beijing(2026, 12, 31, 23, 59),
            day(2027, 1, 1)));
    add("31 December on the day",
        row(u"birthday"_s, R"({"is_lunar":false,"month":12,"day":31})", beijing(2026, 12, 31),
            day(2026, 12, 31)));
    add("lunar keys are ignored for a solar birthday",
        row(u"birthday"_s, R"({"is_lunar":false,"month":5,"day":20,"lunar_month":1,"lunar_day":1})",
            kThursday, day(2026, 5, 20)));
}

// Lunar birthdays read lunar_month and lunar_day and are expected on the matching solar day of the
// current or next lunar year, e.g. lunar 8/15 seen from 2026-05-07 lands on 2026-09-25.
void TestSchedule::lunarBirthday_data()
{
    addColumns();
    add("lunar 8/15 is the mid-autumn day",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})", kThursday,
            day(2026, 9, 25)));
    add("lunar 5/5 is the dragon boat day",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":5,"lunar_day":5})", kThursday,
            day(2026, 6, 19)));
    // Lunar 1/1 of this lunar year fell on 2026-02-17 (next row) and has passed by 2026-05-07, so
    // the next lunar new year, 2027-02-06, is due.
    add("lunar 1/1 already passed moves to the next lunar year",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":1,"lunar_day":1})", kThursday,
            day(2027, 2, 6)));
    add("lunar 1/1 on the day",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":1,"lunar_day":1})",
            beijing(2026, 2, 17, 22, 0), day(2026, 2, 17)));
    // The day after lunar 8/15 moves to the following lunar year's 8/15, on 2027-09-15.
    add("lunar 8/15 the day after moves a lunar year",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})",
            beijing(2026, 9, 26), day(2027, 9, 15)));
    // The twelfth month of the lunar year 2025 has 29 days: 2026-01-19 … 2026-02-16.
    add("day 30 of a 29-day month falls on its last day",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":12,"lunar_day":30})",
            beijing(2026, 1, 10), day(2026, 2, 16)));
    // Day 29 is the true last day of that month, giving the same 2026-02-16 as the clamped day 30
    // above.
    add("day 29 of that month",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":12,"lunar_day":29})",
            beijing(2026, 1, 10), day(2026, 2, 16)));
    // In early January the twelfth month of the previous lunar year still lies ahead, so 12/1
    // falls on 2026-01-19, not a year later.
    add("twelfth month of the previous lunar year early in January",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":12,"lunar_day":1})",
            beijing(2026, 1, 2), day(2026, 1, 19)));
    add("solar keys are ignored for a lunar birthday",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15,"month":1,"day":1})",
            kThursday, day(2026, 9, 25)));
}

// Annual reminders combine every listed month with every listed day, skip combinations that do not
// exist in a given year and take the earliest one not before today; order and repeats in the
// arrays do not matter.
void TestSchedule::annual_data()
{
    addColumns();
    add("next selected day this month",
        row(u"annual"_s, R"({"months":[5],"days":[1,20]})", kThursday, day(2026, 5, 20)));
    add("today counts",
        row(u"annual"_s, R"({"months":[5],"days":[7]})", beijing(2026, 5, 7, 23, 0),
            day(2026, 5, 7)));
    // From 2026-04-05, April has no 31st, so May 31 is the first listed month that has one.
    add("31 skips April",
        row(u"annual"_s, R"({"months":[1,2,3,4,5,6,7,8,9,10,11,12],"days":[31]})",
            beijing(2026, 4, 5), day(2026, 5, 31)));
    add("31 skips June and September",
        row(u"annual"_s, R"({"months":[6,9,12],"days":[31]})", kThursday, day(2026, 12, 31)));
    add("30 skips February",
        row(u"annual"_s, R"({"months":[2,3],"days":[30]})", beijing(2026, 1, 31),
            day(2026, 3, 30)));
    // Only 29 February is listed, so from 2026-05-07 the search passes 2027 and lands on
    // 2028-02-29.
    add("29 February waits for a leap year",
        row(u"annual"_s, R"({"months":[2],"days":[29]})", kThursday, day(2028, 2, 29)));
    // 2100 is divisible by 100 but not by 400, so it has no 29 February; from 2097-03-01 the
    // expected day jumps to 2104, eight years after 2096.
    add("29 February skips 2100, a common century year",
        row(u"annual"_s, R"({"months":[2],"days":[29]})", beijing(2097, 3, 1), day(2104, 2, 29)));
    // Months [6,3] with days [15,1]: from 2026-05-07 March has passed, so 1 June is the earliest
    // pair.
    add("unsorted arrays",
        row(u"annual"_s, R"({"months":[6,3],"days":[15,1]})", kThursday, day(2026, 6, 1)));
    add("repeated entries",
        row(u"annual"_s, R"({"months":[6,6],"days":[1,1]})", kThursday, day(2026, 6, 1)));
    add("into the next year",
        row(u"annual"_s, R"({"months":[1],"days":[1]})", beijing(2026, 12, 31), day(2027, 1, 1)));
    // February never has a 30th or 31st, so no year yields a candidate and no due day is expected.
    add("a day that never exists gives no due day",
        row(u"annual"_s, R"({"months":[2],"days":[30,31]})", kThursday, QDate()));
}

// Weekday numbers run from 0 for Sunday to 6 for Saturday, as the rows show: [0] seen from
// Thursday 2026-05-07 gives Sunday 2026-05-10. "all" and "workday" need no weekdays list, and
// today counts at any hour.
void TestSchedule::weekly_data()
{
    addColumns();
    add("all is today",
        row(u"weekly"_s, R"({"mode":"all","weekdays":[0,1,2,3,4,5,6]})", kThursday,
            day(2026, 5, 7)));
    add("all without weekdays", row(u"weekly"_s, R"({"mode":"all"})", kThursday, day(2026, 5, 7)));
    add("workday on a Thursday",
        row(u"weekly"_s, R"({"mode":"workday","weekdays":[1,2,3,4,5]})", kThursday,
            day(2026, 5, 7)));
    add("workday on a Friday evening",
        row(u"weekly"_s, R"({"mode":"workday","weekdays":[1,2,3,4,5]})", beijing(2026, 5, 8, 23, 0),
            day(2026, 5, 8)));
    // Saturday 2026-05-09 skips the weekend to Monday 2026-05-11.
    add("workday on a Saturday goes to Monday",
        row(u"weekly"_s, R"({"mode":"workday","weekdays":[1,2,3,4,5]})", beijing(2026, 5, 9),
            day(2026, 5, 11)));
    add("workday on a Sunday goes to Monday",
        row(u"weekly"_s, R"({"mode":"workday"})", beijing(2026, 5, 10), day(2026, 5, 11)));
    add("custom Sunday from a Thursday",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[0]})", kThursday, day(2026, 5, 10)));
    add("custom Thursday today",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[4]})", beijing(2026, 5, 7, 23, 0),
            day(2026, 5, 7)));
    // This week's Wednesday, the 6th, has passed, so the next one is a week later, 2026-05-13.
    add("custom Wednesday is next week",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[3]})", kThursday, day(2026, 5, 13)));
    add("custom Monday and Saturday",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[1,6]})", kThursday, day(2026, 5, 9)));
    add("custom across the year end",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[5]})", beijing(2026, 12, 31),
            day(2027, 1, 1)));
}

// Interval mode counts plain days from start_date: every3 gives the 10th, 13th, 16th and so on;
// before the start the start itself is due, and a day on the grid is due that same day.
void TestSchedule::interval_data()
{
    addColumns();
    const QByteArray every3 = R"({"mode":"interval","interval_days":3,"start_date":"2026-05-10"})";
    add("before the start date", row(u"weekly"_s, every3, kThursday, day(2026, 5, 10)));
    add("on the start date", row(u"weekly"_s, every3, beijing(2026, 5, 10), day(2026, 5, 10)));
    // 2026-05-11 lies between occurrences, so the next one, 2026-05-13, is due.
    add("a day after the start", row(u"weekly"_s, every3, beijing(2026, 5, 11), day(2026, 5, 13)));
    add("two days after the start",
        row(u"weekly"_s, every3, beijing(2026, 5, 12), day(2026, 5, 13)));
    add("on the second occurrence",
        row(u"weekly"_s, every3, beijing(2026, 5, 13), day(2026, 5, 13)));
    add("after the second occurrence",
        row(u"weekly"_s, every3, beijing(2026, 5, 14), day(2026, 5, 16)));
    add("far after the start",
        row(u"weekly"_s, R"({"mode":"interval","interval_days":7,"start_date":"2020-01-01"})",
            kThursday, day(2026, 5, 13)));
    add("every day",
        row(u"weekly"_s, R"({"mode":"interval","interval_days":1,"start_date":"2026-01-01"})",
            kThursday, day(2026, 5, 7)));
    // 365 days after 2027-03-01 is 2028-02-29 because 2028 is a leap year; the interval is counted
    // in days, not calendar years.
    add("once a year across a leap day",
        row(u"weekly"_s, R"({"mode":"interval","interval_days":365,"start_date":"2027-03-01"})",
            beijing(2028, 1, 1), day(2028, 2, 29)));
    // Weekdays are ignored in interval mode: start 2026-05-06 every 2 days gives 2026-05-08 after
    // Thursday the 7th, not the listed Sunday.
    add("interval with weekdays present",
        row(u"weekly"_s,
            R"({"mode":"interval","interval_days":2,"start_date":"2026-05-06","weekdays":[0]})",
            kThursday, day(2026, 5, 8)));
}

// Health reminders fire at several times a day: the due day is today while any interval time lies
// strictly after now in Beijing, otherwise tomorrow.
void TestSchedule::health_data()
{
    addColumns();
    const QByteArray twice = R"({"intervals":["08:00","12:00"]})";
    add("a time still ahead today",
        row(u"health"_s, twice, beijing(2026, 5, 7, 10, 0), day(2026, 5, 7)));
    add("before the first time",
        row(u"health"_s, twice, beijing(2026, 5, 7, 7, 0), day(2026, 5, 7)));
    add("after the last time",
        row(u"health"_s, twice, beijing(2026, 5, 7, 12, 30), day(2026, 5, 8)));
    // At 12:00 exactly the last time already counts as passed, so the due day moves to tomorrow.
    add("at the last time exactly",
        row(u"health"_s, twice, beijing(2026, 5, 7, 12, 0), day(2026, 5, 8)));
    add("one minute before the last time",
        row(u"health"_s, twice, beijing(2026, 5, 7, 11, 59), day(2026, 5, 7)));
    // Times are compared by value, not by list position: at 20:00, 21:00 is still ahead.
    add("unsorted times",
        row(u"health"_s, R"({"intervals":["21:00","07:30"]})", beijing(2026, 5, 7, 20, 0),
            day(2026, 5, 7)));
    add("one-digit hour",
        row(u"health"_s, R"({"intervals":["8:30"]})", beijing(2026, 5, 7, 8, 0), day(2026, 5, 7)));
    add("after the last time on 31 December",
        row(u"health"_s, twice, beijing(2026, 12, 31, 13, 0), day(2027, 1, 1)));
    {
        // With no "intervals" key the reminder's own time, here 21:30, is the only time; the same
        // Row is then reused with a later now and a moved expectation.
        Row noIntervals = row(u"health"_s, "{}", beijing(2026, 5, 7, 21, 0), day(2026, 5, 7));
        noIntervals.time = QStringLiteral("21:30");
        add("no intervals: the reminder's time ahead", noIntervals);
        noIntervals.now = beijing(2026, 5, 7, 22, 0);
        noIntervals.expectedNext = noIntervals.expectedFire = day(2026, 5, 8);
        add("no intervals: the reminder's time passed", noIntervals);
    }
    {
        // Empty and null arrays behave like a missing key and fall back to the reminder's 09:00,
        // still ahead at 08:00.
        Row empty
            = row(u"health"_s, R"({"intervals":[]})", beijing(2026, 5, 7, 8, 0), day(2026, 5, 7));
        add("empty intervals use the reminder's time", empty);
        empty.config = R"({"intervals":null})";
        add("null intervals use the reminder's time", empty);
    }
}

// doneThrough marks days already completed: the due day is expected to be the first occurrence
// after it when it reaches today or later, and unchanged when it lies before today.
void TestSchedule::doneThrough_data()
{
    addColumns();
    // No is_lunar key, so solar; done on 2026-05-07 moves the next birthday to 2027-05-07.
    Row birthday = row(u"birthday"_s, R"({"month":5,"day":7})", kThursday, day(2027, 5, 7));
    birthday.doneThrough = day(2026, 5, 7);
    add("birthday done today moves a year", birthday);

    Row lunar = row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})",
        beijing(2026, 9, 25), day(2027, 9, 15));
    lunar.doneThrough = day(2026, 9, 25);
    add("lunar birthday done moves a lunar year", lunar);

    Row everyDay = row(u"weekly"_s, R"({"mode":"all"})", kThursday, day(2026, 5, 8));
    everyDay.doneThrough = day(2026, 5, 7);
    add("every day done today is tomorrow", everyDay);
    // Done through Sunday 2026-05-10, ahead of today, so the next daily day is the 11th.
    everyDay.doneThrough = day(2026, 5, 10);
    everyDay.expectedNext = everyDay.expectedFire = day(2026, 5, 11);
    add("done ahead of today continues after it", everyDay);
    everyDay.doneThrough = day(2026, 4, 1);
    everyDay.expectedNext = everyDay.expectedFire = day(2026, 5, 7);
    add("done in the past changes nothing", everyDay);

    Row workday = row(u"weekly"_s, R"({"mode":"workday"})", beijing(2026, 5, 8), day(2026, 5, 11));
    workday.doneThrough = day(2026, 5, 8);
    add("workday done on Friday is Monday", workday);

    Row annual = row(u"annual"_s, R"({"months":[5],"days":[7,20]})", kThursday, day(2026, 5, 20));
    annual.doneThrough = day(2026, 5, 7);
    add("annual done today is its next day", annual);

    Row interval
        = row(u"weekly"_s, R"({"mode":"interval","interval_days":7,"start_date":"2026-05-01"})",
            beijing(2026, 5, 8), day(2026, 5, 15));
    interval.doneThrough = day(2026, 5, 8);
    add("interval done on an occurrence", interval);

    Row health = row(u"health"_s, R"({"intervals":["20:00"]})", kThursday, day(2026, 5, 8));
    health.doneThrough = day(2026, 5, 7);
    add("health done today is tomorrow", health);

    Row todo = row(u"todo"_s, R"({"date":"2026-05-01"})", kThursday, QDate());
    todo.doneThrough = day(2026, 5, 1);
    add("todo done has no further day", todo);
    todo.doneThrough = day(2026, 4, 30);
    todo.expectedNext = todo.expectedFire = day(2026, 5, 1);
    add("todo done before its day keeps it", todo);

    Row countdown = row(u"countdown"_s, R"({"target_date":"2026-06-01"})", kThursday, QDate());
    countdown.doneThrough = day(2026, 6, 1);
    add("countdown done has no further day", countdown);

    // Done through 9999-12-31 leaves no later day, while 9999-12-30 still leaves that last day.
    Row endOfTime = row(u"weekly"_s, R"({"mode":"all"})", kThursday, QDate());
    endOfTime.doneThrough = day(9999, 12, 31);
    add("done through the last supported day", endOfTime);
    endOfTime.doneThrough = day(9999, 12, 30);
    endOfTime.expectedNext = endOfTime.expectedFire = day(9999, 12, 31);
    add("done through the day before the last supported day", endOfTime);
}

// advanceDays moves the fire date before the occurrence; a notice day before today falls back to
// the occurrence. Rows are mutated step by step, so each variant keeps the previous fields unless
// it resets them.
void TestSchedule::advanceDays_data()
{
    addColumns();
    Row birthday = row(u"birthday"_s, R"({"month":5,"day":20})", kThursday, day(2026, 5, 20));
    birthday.advanceDays = 3;
    birthday.expectedFire = day(2026, 5, 17);
    add("three days ahead", birthday);
    // 13 days before 2026-05-20 is today, 2026-05-07, which still counts; 14 days before is
    // yesterday, so the next variant fires on 2026-05-20 itself.
    birthday.advanceDays = 13;
    birthday.expectedFire = day(2026, 5, 7);
    add("notice day is today", birthday);
    birthday.advanceDays = 14;
    birthday.expectedFire = day(2026, 5, 20);
    add("notice day passed falls back to the occurrence", birthday);
    // expectedFire is still 2026-05-20 from the row above, so a negative advance must behave as
    // zero.
    birthday.advanceDays = -5;
    add("negative counts as zero", birthday);

    Row todo = row(u"todo"_s, R"({"date":"2040-01-01"})", kThursday, day(2040, 1, 1));
    // kMaxAdvanceDays comes from the schedule header; expectedFire stays at its date for the next
    // two rows, so larger advances, up to qint64's maximum, must be clamped to it.
    todo.advanceDays = kMaxAdvanceDays;
    todo.expectedFire = day(2040, 1, 1).addDays(-kMaxAdvanceDays);
    add("the largest advance", todo);
    todo.advanceDays = kMaxAdvanceDays + 1;
    add("beyond the largest advance is bounded", todo);
    todo.advanceDays = std::numeric_limits<qint64>::max();
    add("huge advance is bounded", todo);
    // qint64's minimum must clamp to zero, firing on the day itself.
    todo.advanceDays = std::numeric_limits<qint64>::min();
    todo.expectedFire = day(2040, 1, 1);
    add("hugely negative advance counts as zero", todo);

    // Overdue: the notice day 2026-04-29 and the occurrence 2026-05-01 both lie before today, and
    // the fire date is expected on the occurrence.
    Row overdue = row(u"todo"_s, R"({"date":"2026-05-01"})", kThursday, day(2026, 5, 1));
    overdue.advanceDays = 2;
    add("overdue todo fires on its day", overdue);

    Row countdown
        = row(u"countdown"_s, R"({"target_date":"2026-12-31"})", kThursday, day(2026, 12, 31));
    countdown.advanceDays = 3;
    countdown.expectedFire = day(2026, 12, 28);
    add("countdown three days ahead", countdown);

    // Seven days before 2027-01-02 is 2026-12-26, so the notice crosses back into the previous
    // year.
    Row nextYear
        = row(u"annual"_s, R"({"months":[1],"days":[2]})", beijing(2026, 12, 20), day(2027, 1, 2));
    nextYear.advanceDays = 7;
    nextYear.expectedFire = day(2026, 12, 26);
    add("notice in the year before", nextYear);

    Row weekly
        = row(u"weekly"_s, R"({"mode":"custom","weekdays":[1]})", kThursday, day(2026, 5, 11));
    weekly.advanceDays = 1;
    weekly.expectedFire = day(2026, 5, 10);
    add("weekly a day ahead", weekly);

    // Advance days do not shift a health reminder's fire date.
    Row health = row(u"health"_s, R"({"intervals":["20:00"]})", kThursday, day(2026, 5, 7));
    health.advanceDays = 5;
    add("health ignores advance days", health);
}

// Each row here expects no due day: wrong JSON types, out-of-range numbers, dates that do not
// exist, unknown kinds and modes, and strings that are not exactly a date or a time.
void TestSchedule::malformed_data()
{
    addColumns();
    // Shorthand for a row at kThursday whose expected dates are both invalid.
    const auto none = [](const char *name, const char *type, const QByteArray &config) {
        add(name, row(QString::fromLatin1(type), config, kThursday, QDate()));
    };
    none("unknown type", "monthly", R"({"date":"2026-06-01"})");
    none("empty type", "", R"({"date":"2026-06-01"})");
    none("todo without date", "todo", "{}");
    none("todo date is a number", "todo", R"({"date":20260601})");
    // A date must exist and match the plain year-month-day form; slashes, a time part or a leading
    // space all reject it.
    none("todo date does not exist", "todo", R"({"date":"2026-02-30"})");
    none("todo date with slashes", "todo", R"({"date":"2026/06/01"})");
    none("todo date with a time", "todo", R"({"date":"2026-06-01T10:00"})");
    none("todo date with text around", "todo", R"({"date":" 2026-06-01"})");
    none("todo month 13", "todo", R"({"date":"2026-13-01"})");
    none("countdown target null", "countdown", R"({"target_date":null})");
    none("birthday empty", "birthday", "{}");
    none("birthday month 13", "birthday", R"({"month":13,"day":1})");
    none("birthday month 0", "birthday", R"({"month":0,"day":1})");
    none("birthday month as text", "birthday", R"({"month":"5","day":1})");
    none("birthday day 0", "birthday", R"({"month":5,"day":0})");
    none("birthday day 32", "birthday", R"({"month":5,"day":32})");
    // Numbers must be whole and in range; 5.5, 1e300 and the string "5" are rejected, not rounded
    // or converted.
    none("birthday day not whole", "birthday", R"({"month":5,"day":5.5})");
    none("birthday 31 April", "birthday", R"({"month":4,"day":31})");
    none("birthday 30 February", "birthday", R"({"month":2,"day":30})");
    none("birthday huge month", "birthday", R"({"month":1e300,"day":1})");
    // is_lunar must be a JSON boolean; the string "true" does not select the lunar keys, and the
    // whole config gives no due day.
    none("birthday is_lunar as text", "birthday",
        R"({"is_lunar":"true","lunar_month":8,"lunar_day":15})");
    none("lunar month 13", "birthday", R"({"is_lunar":true,"lunar_month":13,"lunar_day":1})");
    none("lunar day 31", "birthday", R"({"is_lunar":true,"lunar_month":1,"lunar_day":31})");
    none("lunar day missing", "birthday", R"({"is_lunar":true,"lunar_month":1})");
    // A lunar birthday reads only lunar_month and lunar_day, so solar keys alone give nothing.
    none("lunar with solar keys only", "birthday", R"({"is_lunar":true,"month":5,"day":20})");
    none("annual empty", "annual", "{}");
    none("annual empty months", "annual", R"({"months":[],"days":[1]})");
    none("annual empty days", "annual", R"({"months":[1],"days":[]})");
    none("annual month as text", "annual", R"({"months":[1,"2"],"days":[1]})");
    none("annual month 0", "annual", R"({"months":[0],"days":[1]})");
    none("annual month 13", "annual", R"({"months":[13],"days":[1]})");
    none("annual day 32", "annual", R"({"months":[1],"days":[32]})");
    none("annual months not an array", "annual", R"({"months":1,"days":[1]})");
    none("annual days an object", "annual", R"({"months":[1],"days":{"a":1}})");
    none("weekly without mode", "weekly", R"({"weekdays":[1]})");
    none("weekly unknown mode", "weekly", R"({"mode":"monthly","weekdays":[1]})");
    none("weekly mode as number", "weekly", R"({"mode":1,"weekdays":[1]})");
    none("custom without weekdays", "weekly", R"({"mode":"custom"})");
    none("custom empty weekdays", "weekly", R"({"mode":"custom","weekdays":[]})");
    none("custom weekday 7", "weekly", R"({"mode":"custom","weekdays":[7]})");
    none("custom weekday -1", "weekly", R"({"mode":"custom","weekdays":[-1]})");
    none("custom weekday as text", "weekly", R"({"mode":"custom","weekdays":["1"]})");
    none("interval 0", "weekly",
        R"({"mode":"interval","interval_days":0,"start_date":"2026-05-01"})");
    none("interval negative", "weekly",
        R"({"mode":"interval","interval_days":-3,"start_date":"2026-05-01"})");
    none("interval not whole", "weekly",
        R"({"mode":"interval","interval_days":1.5,"start_date":"2026-05-01"})");
    none("interval as text", "weekly",
        R"({"mode":"interval","interval_days":"3","start_date":"2026-05-01"})");
    none("interval huge", "weekly",
        R"({"mode":"interval","interval_days":1e300,"start_date":"2026-05-01"})");
    // interval_days has an upper bound, and 36601 lies beyond it.
    none("interval beyond the largest", "weekly",
        R"({"mode":"interval","interval_days":36601,"start_date":"2026-05-01"})");
    none("interval without start", "weekly", R"({"mode":"interval","interval_days":3})");
    none("interval start does not parse", "weekly",
        R"({"mode":"interval","interval_days":3,"start_date":"2026-13-01"})");
    none("interval without days", "weekly", R"({"mode":"interval","start_date":"2026-05-01"})");
    none("health time out of range", "health", R"({"intervals":["25:00"]})");
    none("health minute out of range", "health", R"({"intervals":["08:60"]})");
    none("health hour only", "health", R"({"intervals":["8"]})");
    none("health time as number", "health", R"({"intervals":[8]})");
    // One invalid time spoils the whole list instead of being skipped.
    none("health one bad time among good ones", "health", R"({"intervals":["08:00","x"]})");
    none("health intervals not an array", "health", R"({"intervals":"08:00"})");
    {
        // Without intervals the reminder's time must itself parse; "late" and an empty string both
        // leave no due day.
        Row badTime = row(u"health"_s, "{}", kThursday, QDate());
        badTime.time = QStringLiteral("late");
        add("health without intervals and a bad time", badTime);
        badTime.time = QString();
        add("health without intervals and no time", badTime);
    }
    // A default-constructed, invalid now gives no due day.
    add("invalid now", row(u"weekly"_s, R"({"mode":"all"})", QDateTime(), QDate()));
    // From 9999-06-01, 1 January has passed and the next would fall in year 10000, past the last
    // supported day.
    add("next birthday past the year 9999",
        row(u"birthday"_s, R"({"month":1,"day":1})", beijing(9999, 6, 1), QDate()));
    // 2300 lies beyond the years the lunar calendar covers, so no lunar birthday is found.
    add("lunar birthday beyond the lunar calendar's years",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})",
            beijing(2300, 1, 1), QDate()));
}

// "now" is read in Beijing before picking today, so the day in the caller's own zone never decides
// the result.
void TestSchedule::otherZones_data()
{
    addColumns();
    // 2026-05-06 20:00 in New York is 2026-05-07 08:00 in Beijing.
    const QDateTime newYorkEvening(QDate(2026, 5, 6), QTime(20, 0), kNewYork);
    // At 20:00 Wednesday in New York it is already Thursday the 7th in Beijing, so a daily
    // reminder is due on the 7th.
    add("every day is the Beijing day",
        row(u"weekly"_s, R"({"mode":"all"})", newYorkEvening, day(2026, 5, 7)));
    add("yesterday in Beijing is next year",
        row(u"birthday"_s, R"({"month":5,"day":6})", newYorkEvening, day(2027, 5, 6)));
    add("today in Beijing",
        row(u"birthday"_s, R"({"month":5,"day":7})", newYorkEvening, day(2026, 5, 7)));
    // Weekday 3 is Wednesday: still today in New York but past in Beijing, so the next Wednesday,
    // 2026-05-13.
    add("Thursday in Beijing while Wednesday in New York",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[3]})", newYorkEvening, day(2026, 5, 13)));
    // Start 2026-05-06 every 2 days: the Beijing day, the 7th, is off the grid, so the 8th.
    add("interval counted in Beijing days",
        row(u"weekly"_s, R"({"mode":"interval","interval_days":2,"start_date":"2026-05-06"})",
            newYorkEvening, day(2026, 5, 8)));
    add("todo overdue is unaffected",
        row(u"todo"_s, R"({"date":"2026-05-06"})", newYorkEvening, day(2026, 5, 6)));

    // 2026-05-10 minus 3 days is 2026-05-07, the Beijing today, so the notice fires then.
    Row notice = row(u"birthday"_s, R"({"month":5,"day":10})", newYorkEvening, day(2026, 5, 10));
    notice.advanceDays = 3;
    notice.expectedFire = day(2026, 5, 7);
    add("notice day on the Beijing today", notice);
    notice.advanceDays = 4; // 6 May: today in New York, yesterday in Beijing
    notice.expectedFire = day(2026, 5, 10);
    add("notice day before the Beijing today falls back", notice);

    // 06:00 UTC is 14:00 in Beijing: 09:00 has passed there, though not in UTC.
    const QDateTime utcMorning(QDate(2026, 5, 7), QTime(6, 0), Qt::UTC);
    // 14:00 in Beijing is past 09:00, so the due day is tomorrow even though 06:00 UTC is before
    // 09:00.
    add("health compares times in Beijing",
        row(u"health"_s, R"({"intervals":["09:00"]})", utcMorning, day(2026, 5, 8)));
    add("health time still ahead in Beijing",
        row(u"health"_s, R"({"intervals":["15:00"]})", utcMorning, day(2026, 5, 7)));

    // 15:59 UTC is 23:59 in Beijing; 16:00 UTC is already the next Beijing day.
    add("last Beijing minute of the day",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[4]})",
            QDateTime(QDate(2026, 5, 7), QTime(15, 59), Qt::UTC), day(2026, 5, 7)));
    // 16:00 UTC is Beijing midnight starting Friday the 8th, so Thursday the 7th is over and the
    // next Thursday is 2026-05-14.
    add("Beijing midnight",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[4]})",
            QDateTime(QDate(2026, 5, 7), QTime(16, 0), Qt::UTC), day(2026, 5, 14)));
    // QTimeZone(-3600) is a fixed UTC−1 offset: 23:30 there on the 6th is 00:30 UTC on the 7th,
    // 08:30 in Beijing, so the birthday on the 7th is today.
    add("fixed offset",
        row(u"birthday"_s, R"({"month":5,"day":7})",
            QDateTime(QDate(2026, 5, 6), QTime(23, 30), QTimeZone(-3600)), day(2026, 5, 7)));
}

// Lunar 6/10 must map to the regular sixth month, never its repeat: from 2025-06-01 it is
// 2025-07-04, and once that has passed the next one is in 2026.
void TestSchedule::lunarBirthdayIsNeverInALeapMonth()
{
    // The lunar year 2025 repeats its sixth month: 六月 from 2025-06-25, 闰六月 from 2025-07-25.
    ScheduleInput input;
    input.type = QStringLiteral("birthday");
    input.config = parseConfig(R"({"is_lunar":true,"lunar_month":6,"lunar_day":10})");

    QCOMPARE(dueDays(input, beijing(2025, 6, 1)).nextDate, std::optional(day(2025, 7, 4)));
    // Past the regular month's day 10, the leap month's day 10 (2025-08-03) is skipped.
    QCOMPARE(dueDays(input, beijing(2025, 7, 10)).nextDate, std::optional(day(2026, 7, 23)));
    // Even on 2025-08-03, the leap month's day 10 itself, the due day stays in 2026.
    QCOMPARE(dueDays(input, beijing(2025, 8, 3)).nextDate, std::optional(day(2026, 7, 23)));
}

// Each row names a recurring reminder that must have a due day within maxGapDays of every day in
// 2026 and 2027.
void TestSchedule::everyDayOfTwoYearsHasOneDueDay_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("maxGapDays"); // the longest wait from any day to the next occurrence

    QTest::newRow("lunar birthday")
        << "birthday" << QByteArray(R"({"is_lunar":true,"lunar_month":1,"lunar_day":30})") << 385;
    QTest::newRow("solar 29 February")
        << "birthday" << QByteArray(R"({"month":2,"day":29})") << 366;
    QTest::newRow("annual month ends")
        << "annual" << QByteArray(R"({"months":[2,4,6],"days":[29,30,31]})") << 366;
    QTest::newRow("custom weekdays")
        << "weekly" << QByteArray(R"({"mode":"custom","weekdays":[2,6]})") << 4;
    // Every 5 days the longest wait is 4 days, from the day after an occurrence.
    QTest::newRow("interval")
        << "weekly"
        << QByteArray(R"({"mode":"interval","interval_days":5,"start_date":"2025-12-30"})") << 4;
}

void TestSchedule::everyDayOfTwoYearsHasOneDueDay()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, config);
    QFETCH(int, maxGapDays);
    ScheduleInput input;
    input.type = type;
    input.config = parseConfig(config);

    // Walking day by day, the due day never lies before today, never moves backwards, and stays
    // put until it is reached.
    std::optional<QDate> previous;
    // 730 days from 2026-01-01 to 2027-12-31 inclusive, each taken at beijing()'s default 10:00.
    for (QDate today = day(2026, 1, 1); today <= day(2027, 12, 31); today = today.addDays(1)) {
        const DueDays due = dueDays(input, beijing(today.year(), today.month(), today.day()));
        QVERIFY2(due.nextDate, qPrintable(today.toString(Qt::ISODate)));
        QVERIFY(*due.nextDate >= today);
        QVERIFY(today.daysTo(*due.nextDate) <= maxGapDays);
        // No advance days are set on this input, and the test expects the fire date to equal the
        // due day.
        QCOMPARE(due.nextFireDate, due.nextDate);
        // While the previous due day is still today or later it must not change; once it has
        // passed, any later day is accepted.
        if (previous && *previous >= today)
            QCOMPARE(*due.nextDate, *previous);
        previous = due.nextDate;
    }
}

// Each row pairs a reminder with the moment nextDateChangesAt should report, the first instant at
// which dueDays' nextDate differs; an invalid moment means it never changes.
void TestSchedule::nextDateHoldsUntilItChanges_data()
{
    addColumns();
    QTest::addColumn<QDateTime>("changes"); // invalid: never

    // This local add hides the namespace one so each row also fills the changes column.
    const auto add = [](const char *name, const Row &row, const QDateTime &changes) {
        QTest::newRow(name) << row << changes;
    };
    const QByteArray healthTimes = R"({"intervals":["08:00","20:00","12:00"]})";
    add("todo later", row(u"todo"_s, R"({"date":"2026-06-01"})", kThursday, day(2026, 6, 1)), {});
    add("todo overdue", row(u"todo"_s, R"({"date":"2026-05-01"})", kThursday, day(2026, 5, 1)), {});
    add("countdown",
        row(u"countdown"_s, R"({"target_date":"2026-05-09"})", kThursday, day(2026, 5, 9)), {});
    {
        Row done = row(u"todo"_s, R"({"date":"2026-05-09"})", kThursday, QDate());
        done.doneThrough = day(2026, 5, 9);
        add("todo completed", done, {});
    }
    // A yearly birthday holds its day until the Beijing midnight after it, 00:00 on 2026-05-21.
    add("solar birthday",
        row(u"birthday"_s, R"({"month":5,"day":20})", kThursday, day(2026, 5, 20)),
        beijing(2026, 5, 21, 0));
    add("solar birthday today",
        row(u"birthday"_s, R"({"month":5,"day":7})", beijing(2026, 5, 7, 23, 0), day(2026, 5, 7)),
        beijing(2026, 5, 8, 0));
    add("lunar birthday",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})", kThursday,
            day(2026, 9, 25)),
        beijing(2026, 9, 26, 0));
    // From 2202 the lunar birthday has no due day, and that absence is expected never to change.
    add("lunar birthday past the calendar",
        row(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})",
            beijing(2202, 1, 1), QDate()),
        {});
    add("annual", row(u"annual"_s, R"({"months":[7,1],"days":[15,1]})", kThursday, day(2026, 7, 1)),
        beijing(2026, 7, 2, 0));
    add("every day", row(u"weekly"_s, R"({"mode":"all"})", kThursday, day(2026, 5, 7)),
        beijing(2026, 5, 8, 0));
    // From Saturday 18:00 the due day is Monday the 11th until it ends at 00:00 on Tuesday the
    // 12th.
    add("workdays from a Saturday",
        row(u"weekly"_s, R"({"mode":"workday"})", beijing(2026, 5, 9, 18), day(2026, 5, 11)),
        beijing(2026, 5, 12, 0));
    add("Sundays",
        row(u"weekly"_s, R"({"mode":"custom","weekdays":[0]})", kThursday, day(2026, 5, 10)),
        beijing(2026, 5, 11, 0));
    add("every ten days",
        row(u"weekly"_s, R"({"mode":"interval","interval_days":10,"start_date":"2026-05-01"})",
            kThursday, day(2026, 5, 11)),
        beijing(2026, 5, 12, 0));
    {
        Row done = row(u"weekly"_s, R"({"mode":"all"})", kThursday, day(2026, 5, 9));
        done.doneThrough = day(2026, 5, 8);
        // Done through the 8th, the due day is the 9th and changes at the midnight that ends it.
        add("every day, done through tomorrow", done, beijing(2026, 5, 10, 0));
    }
    add("unknown mode", row(u"weekly"_s, R"({"mode":"sometimes"})", kThursday, QDate()), {});
    // A health due day can change within a day: with times 08:00, 12:00 and 20:00 it stays today
    // until 20:00, the last time, then becomes tomorrow.
    add("health before its last time",
        row(u"health"_s, healthTimes, beijing(2026, 5, 7, 10), day(2026, 5, 7)),
        beijing(2026, 5, 7, 20));
    add("health after its last time",
        row(u"health"_s, healthTimes, beijing(2026, 5, 7, 21), day(2026, 5, 8)),
        beijing(2026, 5, 8, 20));
    // With no intervals the row's default 09:00 is the only time, so the change comes at 09:00.
    add("health at the reminder's time",
        row(u"health"_s, "{}", beijing(2026, 5, 7, 8), day(2026, 5, 7)), beijing(2026, 5, 7, 9));
    // At 10:00 the only time, 00:00, has passed, so the due day is the 8th and changes when its
    // 00:00 arrives.
    add("health at midnight",
        row(u"health"_s, R"({"intervals":["00:00"]})", beijing(2026, 5, 7, 10), day(2026, 5, 8)),
        beijing(2026, 5, 8, 0));
    {
        // Done through the 9th, the due day is the 10th until its last time, 20:00, is reached.
        Row done = row(u"health"_s, healthTimes, beijing(2026, 5, 7, 10), day(2026, 5, 10));
        done.doneThrough = day(2026, 5, 9);
        add("health done through later days", done, beijing(2026, 5, 10, 20));
    }
    add("unknown kind", row(u"alarm"_s, "{}", kThursday, QDate()), {});
}

void TestSchedule::nextDateHoldsUntilItChanges()
{
    QFETCH(Row, row);
    QFETCH(QDateTime, changes);
    ScheduleInput input;
    input.type = row.type;
    input.config = parseConfig(row.config);
    input.time = row.time;
    const std::optional<QDate> done = optionalDay(row.doneThrough);
    // Re-evaluates the due day at any moment with the same input and completion.
    const auto nextAt = [&](const QDateTime &at) { return dueDays(input, at, done).nextDate; };

    QCOMPARE(nextAt(row.now), optionalDay(row.expectedNext));
    const std::optional<QDateTime> found = nextDateChangesAt(input, row.now, done);
    // A change must be reported exactly when the row expects one.
    QCOMPARE(found.has_value(), changes.isValid());
    // Every three hours up to the change (three years without one), and the moment before it.
    const QDateTime last = found ? found->addMSecs(-1) : row.now.addYears(3);
    // Three-hour steps sample each day several times; the exact boundary is then pinned by
    // checking last and found.
    for (QDateTime at = row.now; at < last; at = at.addSecs(3 * 3600))
        QCOMPARE(nextAt(at), optionalDay(row.expectedNext));
    QCOMPARE(nextAt(last), optionalDay(row.expectedNext));
    if (found) {
        QCOMPARE(*found, changes);
        // The day must already differ at the reported moment, so found is the first instant of the
        // new value, not a later one.
        QVERIFY(nextAt(*found) != optionalDay(row.expectedNext));
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include supplies the
// meta-object code for TestSchedule, which is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
