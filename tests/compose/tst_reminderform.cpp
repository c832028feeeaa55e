// The new-reminder form without widgets: its defaults, the schedule it builds for every kind,
// the rules for saving, the channel row, filling it from a reminder, and saving through the store
// against the loopback service.
#include "compose/ReminderForm.h"

#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "JsonText.h"
#include "MockClock.h"
#include "Settle.h"

#include "store/ReminderStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Thursday 5 March 2026, 10:00:00 on the device's own clock.
QDateTime testStart()
{
    // Built in local time, so the dates and times the form derives from the mock clock line up
    // with the QDate/QTime values the tests build the same way; most tests install this moment as
    // the clock's now.
    return QDateTime(QDate(2026, 3, 5), QTime(10, 0));
}

// Data rows are written as lists, while the form keeps months, days and weekdays as sets;
// duplicates collapse and order is lost, so {3, 1, 3} becomes {1, 3}.
QSet<int> setOf(const QList<int> &values)
{
    return QSet<int>(values.begin(), values.end());
}

// Takes the list by value and sorts that copy, so a set's unspecified iteration order can be
// compared against a fixed expected list.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Maps a data row's raw kind to the enum; a misspelled row stops the whole run instead of quietly
// testing the default kind.
ReminderType typeOf(const QString &raw)
{
    const std::optional<ReminderType> type = reminderTypeFromRawValue(raw);
    if (!type)
        qFatal("unknown kind in the test");
    return *type;
}

// A store and a login store that talk to nothing: enough for everything but saving.
struct Offline final {
    // Members are initialised in declaration order, so the store and the login store exist before
    // the form takes references to them; moving the form above them would hand it references to
    // unconstructed objects.
    ReminderStore store;
    AuthStore auth;
    ReminderForm form {store, auth};
};

} // namespace

// Data-driven tests of the form's logic, with one loopback service shared by the functions that
// save or load through a real store.
class TestReminderForm final : public QObject
{
    Q_OBJECT

public:
    TestReminderForm() = default;

private:
    // Started once for the class and reset before each test function, so data and overrides one
    // test inserts do not reach the next.
    FakeReminderService m_service;

private Q_SLOTS:
    // A failure here stops the class from running any test, since every saving test needs the
    // service listening.
    void initTestCase() { QVERIFY(m_service.start()); }
    // Clears the canned data, overrides and recorded request bodies left by the previous test.
    void init() { m_service.reset(); }

    void newFormDefaults()
    {
        // Installed before the form is built: the date, the picked month and day, and the new
        // health time all come from the clock.
        auto clock = MockClock::install(testStart());
        Offline offline;
        const ReminderForm &form = offline.form;
        QCOMPARE(form.prefilledFor(), std::nullopt);
        QCOMPARE(form.title(), QString());
        QCOMPARE(form.type(), ReminderType::todo);
        QCOMPARE(form.saving(), false);
        // The date field keeps the clock's own time of day, 10:00, while the separate time field
        // below starts at 09:00 on the same day.
        QCOMPARE(form.date(), testStart());
        QCOMPARE(form.time(), QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        QCOMPARE(form.isLunar(), false);
        // The birth year is a fixed default and does not follow the clock's year.
        QCOMPARE(form.birthYear(), 1996);
        // Month 3 and day 5 are read from the clock's date, 5 March.
        QCOMPARE(form.months(), setOf({3}));
        QCOMPARE(form.days(), setOf({5}));
        QCOMPARE(form.weeklyMode(), u"all"_s);
        // Weekdays 1 to 5 are the starting custom selection; the workday mode always sends these
        // same five.
        QCOMPARE(form.weekdays(), setOf({1, 2, 3, 4, 5}));
        QCOMPARE(form.intervalDays(), 2);
        QCOMPARE(form.healthTimes(), (QStringList {u"08:00"_s, u"20:00"_s}));
        QCOMPARE(form.newHealthTime(), QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
        QCOMPARE(form.advanceDays(), 0);
        QCOMPARE(form.channels(), QSet<QString> {u"wechat"_s});
        QCOMPARE(form.memberTipHot(), false);
        QCOMPARE(form.tipText(), QString());
        QCOMPARE(form.saveError(), std::nullopt);
        QCOMPARE(form.savedNotice(), std::nullopt);
        QVERIFY(!form.canSave());
        QCOMPARE(form.status().kind, ReminderForm::Status::Kind::hint);
        QCOMPARE(form.status().text, u"只在这一天提醒一次"_s);
    }

    // One row per kind, plus the calendar, sorting and weekly-mode cases; expected is JSON text
    // parsed and compacted so key order and spacing do not matter.
    void config_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<int>>("months");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QByteArray>("expected");

        // Picking 8 August makes month and day both 8, so the lunar row shows the same numbers
        // moved into the lunar keys.
        const QDate day(2026, 8, 8);
        const QList<int> none;
        QTest::newRow("todo") << u"todo"_s << u"all"_s << false << QDate(2026, 3, 9) << none << none
                              << none << QByteArray(R"({"date":"2026-03-09"})");
        QTest::newRow("countdown")
            << u"countdown"_s << u"all"_s << false << QDate(2026, 12, 31) << none << none << none
            << QByteArray(R"({"target_date":"2026-12-31"})");
        QTest::newRow("birthday, solar")
            << u"birthday"_s << u"all"_s << false << day << none << none << none
            << QByteArray(R"({"birth_year":1996,"day":8,"is_lunar":false,"month":8})");
        // The lunar flag reuses the picked solar month and day as lunar numbers without any
        // calendar conversion.
        QTest::newRow("birthday, lunar: the same numbers, no month or day")
            << u"birthday"_s << u"all"_s << true << day << none << none << none
            << QByteArray(R"({"birth_year":1996,"is_lunar":true,"lunar_day":8,"lunar_month":8})");
        // A lunar month has at most 30 days; the 31st was picked on the solar calendar first.
        QTest::newRow("birthday, lunar, picked as the 31st")
            << u"birthday"_s << u"all"_s << true << QDate(2026, 8, 31) << none << none << none
            << QByteArray(R"({"birth_year":1996,"is_lunar":true,"lunar_day":30,"lunar_month":8})");
        // Sets are emitted in ascending order: {3, 1} becomes [1, 3] and {15, 2} becomes [2, 15].
        QTest::newRow("annual, sorted")
            << u"annual"_s << u"all"_s << false << day << QList<int> {3, 1} << QList<int> {15, 2}
            << none << QByteArray(R"({"days":[2,15],"months":[1,3]})");
        // The every-day mode ignores the weekday set and always sends all seven, 0 to 6.
        QTest::newRow("weekly every day, whatever the weekdays")
            << u"weekly"_s << u"all"_s << false << day << none << none << QList<int> {2}
            << QByteArray(R"({"mode":"all","weekdays":[0,1,2,3,4,5,6]})");
        // The workday mode drops the chosen 0 and 6 and always sends 1 to 5.
        QTest::newRow("weekly workdays, whatever the weekdays")
            << u"weekly"_s << u"workday"_s << false << day << none << none << QList<int> {0, 6}
            << QByteArray(R"({"mode":"workday","weekdays":[1,2,3,4,5]})");
        QTest::newRow("weekly custom, sorted")
            << u"weekly"_s << u"custom"_s << false << day << none << none << QList<int> {6, 0, 3}
            << QByteArray(R"({"mode":"custom","weekdays":[0,3,6]})");
        // The interval mode sends the picked day as its start and the interval set in config
        // below, 3, with no weekday list.
        QTest::newRow("weekly every N days from the start day")
            << u"weekly"_s << u"interval"_s << false << QDate(2026, 3, 10) << none << none << none
            << QByteArray(R"({"interval_days":3,"mode":"interval","start_date":"2026-03-10"})");
        // The health schedule is just the list of daily times; the defaults are sent as they
        // stand.
        QTest::newRow("health") << u"health"_s << u"all"_s << false << day << none << none << none
                                << QByteArray(R"({"intervals":["08:00","20:00"]})");
    }

    // Every setter runs for every row whatever the kind, so the expected JSON also proves fields
    // of other kinds stay out of the schedule.
    void config()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(bool, lunar);
        QFETCH(QDate, date);
        QFETCH(QList<int>, months);
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, weekdays);
        QFETCH(QByteArray, expected);

        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        form.setType(typeOf(type));
        form.setWeeklyMode(mode);
        form.setLunar(lunar);
        // startOfDay gives local midnight of the row's date; only the date part matters to the
        // schedule.
        form.setDate(date.startOfDay());
        form.setMonths(setOf(months));
        form.setDays(setOf(days));
        form.setWeekdays(setOf(weekdays));
        // Fixed at 3 for all rows; only the interval row shows it.
        form.setIntervalDays(3);
        // Both sides go through the same compaction, and QJsonObject keeps its keys sorted, so
        // only content is compared.
        QCOMPARE(compactJson(form.config()), compactJson(parseJsonObject(expected)));
    }

    // dayOffset moves the reminder day from 5 March, time is the wall time on that day, and
    // secondsLater moves the clock after the form is filled.
    void timeInPast_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("secondsLater"); // the clock past 10:00:00
        QTest::addColumn<bool>("past");

        QTest::newRow("todo now") << u"todo"_s << 0 << QTime(10, 0) << 0 << true;
        QTest::newRow("todo a minute ahead") << u"todo"_s << 0 << QTime(10, 1) << 0 << false;
        // Trace: the reminder is 10:01:00 and the clock 10:00:59, still before it, so not past.
        QTest::newRow("todo still ahead a second before")
            << u"todo"_s << 0 << QTime(10, 1) << 59 << false;
        // At 60 seconds later the clock reads exactly 10:01:00, the reminder's minute, which
        // already counts as past.
        QTest::newRow("todo at the minute itself") << u"todo"_s << 0 << QTime(10, 1) << 60 << true;
        QTest::newRow("todo earlier today") << u"todo"_s << 0 << QTime(9, 59) << 0 << true;
        // The time's own date is always 5 March; only its hour and minute are combined with the
        // form's date, here 4 March at 23:59.
        QTest::newRow("todo yesterday late") << u"todo"_s << -1 << QTime(23, 59) << 0 << true;
        QTest::newRow("todo tomorrow at midnight") << u"todo"_s << 1 << QTime(0, 0) << 0 << false;
        QTest::newRow("countdown now") << u"countdown"_s << 0 << QTime(10, 0) << 0 << true;
        QTest::newRow("countdown a minute ahead")
            << u"countdown"_s << 0 << QTime(10, 1) << 0 << false;
        for (const char *kind : {"birthday", "annual", "weekly", "health"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 yesterday").arg(QLatin1StringView(kind))))
                << QString::fromLatin1(kind) << -1 << QTime(9, 0) << 0 << false;
        }
    }

    // The moment counts to the minute, and the current minute is already past.
    void timeInPast()
    {
        // Title is set below so that a past moment is the only thing that can make canSave fail.
        QFETCH(QString, type);
        QFETCH(int, dayOffset);
        QFETCH(QTime, time);
        QFETCH(int, secondsLater);
        QFETCH(bool, past);

        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        form.setTitle(u"体检"_s);
        form.setType(typeOf(type));
        form.setDate(testStart().addDays(dayOffset));
        // The date part of this value differs from the form's date in the offset rows and is not
        // used.
        form.setTime(QDateTime(QDate(2026, 3, 5), time));
        // Moved after the form is filled, so timeInPast reads the clock when it is asked, not when
        // the fields were set.
        clock->advanceSeconds(secondsLater);
        QCOMPARE(form.timeInPast(), past);
        // With a title and valid defaults, canSave is the exact opposite of timeInPast in every
        // row.
        QCOMPARE(form.canSave(), !past);
    }

    // Each row breaks one rule from a valid base: title, channels, health times, custom weekdays,
    // annual months or days.
    void canSave_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<QList<int>>("months");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<bool>("healthTimes");
        QTest::addColumn<bool>("expected");

        const QStringList wechat {u"wechat"_s};
        const QList<int> some {1};
        const QList<int> none;
        QTest::newRow("todo") << u"体检"_s << u"todo"_s << u"all"_s << wechat << some << some
                              << some << true << true;
        QTest::newRow("empty title") << QString() << u"todo"_s << u"all"_s << wechat << some << some
                                     << some << true << false;
        // Spaces and tabs alone make the title empty for saving.
        QTest::newRow("spaces and tabs only") << u" \t  "_s << u"todo"_s << u"all"_s << wechat
                                              << some << some << some << true << false;
        // A title holding only a line break counts as non-empty, so this row saves.
        QTest::newRow("a line break is not trimmed")
            << u"\n"_s << u"todo"_s << u"all"_s << wechat << some << some << some << true << true;
        QTest::newRow("no channel") << u"体检"_s << u"todo"_s << u"all"_s << QStringList() << some
                                    << some << some << true << false;
        // healthTimes false means every default time is removed before the check.
        QTest::newRow("health without times") << u"吃药"_s << u"health"_s << u"all"_s << wechat
                                              << some << some << some << false << false;
        QTest::newRow("health with times") << u"吃药"_s << u"health"_s << u"all"_s << wechat << some
                                           << some << some << true << true;
        // The custom weekly mode needs at least one weekday; the every-day mode below ignores an
        // empty set.
        QTest::newRow("custom week without weekdays")
            << u"跑步"_s << u"weekly"_s << u"custom"_s << wechat << none << some << some << true
            << false;
        QTest::newRow("every day without weekdays")
            << u"跑步"_s << u"weekly"_s << u"all"_s << wechat << none << some << some << true
            << true;
        // Annual needs at least one month and at least one day.
        QTest::newRow("annual without months") << u"交费"_s << u"annual"_s << u"all"_s << wechat
                                               << some << none << some << true << false;
        QTest::newRow("annual without days") << u"交费"_s << u"annual"_s << u"all"_s << wechat
                                             << some << some << none << true << false;
    }

    void canSave()
    {
        QFETCH(QString, title);
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(QStringList, channels);
        QFETCH(QList<int>, weekdays);
        QFETCH(QList<int>, months);
        QFETCH(QList<int>, days);
        QFETCH(bool, healthTimes);
        QFETCH(bool, expected);

        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        // Tomorrow, so a one-time kind is never blocked by the past-time rule in these rows.
        form.setDate(testStart().addDays(1));
        form.setTitle(title);
        form.setType(typeOf(type));
        form.setWeeklyMode(mode);
        form.setChannels(QSet<QString>(channels.begin(), channels.end()));
        form.setWeekdays(setOf(weekdays));
        form.setMonths(setOf(months));
        form.setDays(setOf(days));
        if (!healthTimes) {
            // Iterates a copy, because each removal changes the form's list while the loop walks
            // it.
            for (const QString &time : QStringList(form.healthTimes()))
                form.removeHealthTime(time);
        }
        QCOMPARE(form.canSave(), expected);
    }

    // Adding keeps the list sorted and free of duplicates; an existing time is a no-op.
    void healthTimes_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("already there")
            << QStringList {u"08:00"_s} << QStringList {u"08:00"_s, u"20:00"_s};
        QTest::newRow("in between")
            << QStringList {u"12:30"_s} << QStringList {u"08:00"_s, u"12:30"_s, u"20:00"_s};
        // 21:05 is added twice but appears once, and 07:45 lands first, ahead of the defaults.
        QTest::newRow("twice, first and last") << QStringList {u"21:05"_s, u"07:45"_s,
            u"21:05"_s} << QStringList {u"07:45"_s, u"08:00"_s, u"20:00"_s, u"21:05"_s};
    }

    void healthTimes()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);

        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        for (const QString &time : added) {
            // Each added string is valid, so the parse result is dereferenced without a check; the
            // value is held in the new-time field until addHealthTime copies it in.
            form.setNewHealthTime(*ReminderForm::parse(time));
            form.addHealthTime();
        }
        QCOMPARE(form.healthTimes(), expected);
    }

    void removingAHealthTimeRemovesEveryCopy()
    {
        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        // Removing by text takes every copy out, leaving the other default.
        form.removeHealthTime(u"08:00"_s);
        QCOMPARE(form.healthTimes(), QStringList {u"20:00"_s});
        form.removeHealthTime(u"20:00"_s);
        QVERIFY(form.healthTimes().isEmpty());
        form.setTitle(u"吃药"_s);
        form.setType(ReminderType::health);
        // With no times left a health reminder cannot be saved, even with a title.
        QVERIFY(!form.canSave());
    }

    // parsed is what formatHM prints for the result; an empty string means parse gave nothing.
    void timeHelpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // formatHM of the result; empty: nothing

        QTest::newRow("plain") << u"08:30"_s << u"08:30"_s;
        // One-digit hours and minutes are accepted and printed zero-padded: 8:5 becomes 08:05.
        QTest::newRow("no padding") << u"8:5"_s << u"08:05"_s;
        QTest::newRow("midnight") << u"0:0"_s << u"00:00"_s;
        // The hour must be 0 to 23 and the minute 0 to 59; 24:00 and 12:60 are rejected.
        QTest::newRow("hour 24") << u"24:00"_s << QString();
        QTest::newRow("minute 60") << u"12:60"_s << QString();
        QTest::newRow("negative") << u"-1:00"_s << QString();
        QTest::newRow("three pieces") << u"08:30:00"_s << QString();
        QTest::newRow("one piece") << u"0830"_s << QString();
        QTest::newRow("letters") << u"ab:cd"_s << QString();
        // Exactly two colon-separated numeric pieces with nothing around them; a leading space
        // fails.
        QTest::newRow("spaces") << u" 8:30"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void timeHelpers()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);

        auto clock = MockClock::install(testStart());
        const std::optional<QDateTime> result = ReminderForm::parse(text);
        // formatHM pads both fields to two digits.
        QCOMPARE(result ? ReminderForm::formatHM(*result) : QString(), parsed);
        if (result)
            QCOMPARE(result->date(), QDate(2026, 3, 5));
        // An invalid QDateTime formats as 09:00, the same value as the form's default time.
        QCOMPARE(ReminderForm::formatHM(QDateTime()), u"09:00"_s);
    }

    // New York puts its clocks forward at 02:00 on 8 March 2026 and back at 02:00 on 1 November.
    void wallTimesAcrossDaylightSaving()
    {
        // The offset at noon on 8 March is -4 hours only in a zone with those rules; elsewhere the
        // test cannot show the gap and overlap.
        if (QDateTime(QDate(2026, 3, 8), QTime(12, 0)).offsetFromUtc() != -4 * 3600)
            QSKIP("only in a zone that puts its clocks forward on 8 March 2026 (New York)");
        // 02:30 does not exist that night; onDay still returns a moment rather than nothing.
        const std::optional<QDateTime> skipped = ReminderForm::onDay(QDate(2026, 3, 8), 2, 30);
        QVERIFY(skipped);
        // The skipped time comes back as 03:00, the first wall time after the gap, not 03:30.
        QCOMPARE(skipped->time(), QTime(3, 0));
        // 01:30 occurs twice on 1 November.
        const std::optional<QDateTime> repeated = ReminderForm::onDay(QDate(2026, 11, 1), 1, 30);
        QVERIFY(repeated);
        QCOMPARE(repeated->time(), QTime(1, 30));
        QCOMPARE(repeated->offsetFromUtc(), -4 * 3600); // the first of the two
    }

    // me is the account object the service returns, member the membership flag; blocked lists the
    // channels in chip order and summary the expected text, empty when nothing is blocked.
    void blockedChannels_data()
    {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QStringList>("blocked");
        QTest::addColumn<QString>("summary");

        const QByteArray everything = R"({"mp_openid":"o1","mp_follow_status":"following",
            "email":"a@example.com","phone":"13800000000"})";
        QTest::newRow("member with everything set")
            << everything << true << QStringList() << QString();
        // Not a member blocks email, SMS and voice; the summary names them in that order joined
        // with the Chinese enumeration comma.
        QTest::newRow("no email, not a member")
            << QByteArray(R"({"mp_openid":"o1","mp_follow_status":"following","email":""})")
            << false << QStringList {u"email"_s, u"sms"_s, u"voice"_s}
            << u"邮件、短信、电话 还不能用，都需要在微信小程序「嘟卡提醒」里设置"_s;
        // Without a follow status WeChat alone is blocked, even though email and phone are present
        // and membership is true.
        QTest::newRow("WeChat not followed")
            << QByteArray(R"({"mp_openid":"o1","email":"a@example.com","phone":"1"})") << true
            << QStringList {u"wechat"_s}
            << u"微信 还不能用，都需要在微信小程序「嘟卡提醒」里设置"_s;
    }

    // The chips, the summary, what is sent, and a tap on a blocked chip.
    void blockedChannels()
    {
        // The account and membership data go into the service before the store loads, so the
        // store's channel blocks come from them.
        QFETCH(QByteArray, me);
        QFETCH(bool, member);
        QFETCH(QStringList, blocked);
        QFETCH(QString, summary);

        m_service.data.insert(u"me"_s, parseJsonObject(me));
        m_service.data.insert(u"membership"_s, QJsonObject {{u"is_member"_s, member}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Blocks until the load finishes; the chips and hints below read what it loaded.
        awaitTask(store->load(*auth, true));
        auto clock = MockClock::install(testStart());
        ReminderForm form(*store, *auth);
        // All four are selected, so any chip shown unselected is one the block overrides.
        form.setChannels({u"wechat"_s, u"email"_s, u"sms"_s, u"voice"_s});

        QStringList chipKeys;
        QStringList blockedKeys;
        for (const ReminderForm::ChannelChip &chip : form.channelChips()) {
            chipKeys.append(chip.key);
            if (chip.blocked)
                blockedKeys.append(chip.key);
            // A chip is shown selected only when it is chosen and not blocked.
            QCOMPARE(chip.selected, !chip.blocked);
            QCOMPARE(chip.tooltip.isEmpty(), !chip.blocked);
            // The tooltip is the store's block message for that channel, empty for a usable one.
            QCOMPARE(chip.tooltip, store->channelBlock(chip.key).value_or(QString()));
        }
        // Chip order is fixed and independent of the set's order.
        QCOMPARE(chipKeys, (QStringList {u"wechat"_s, u"email"_s, u"sms"_s, u"voice"_s}));
        QCOMPARE(blockedKeys, blocked);
        QCOMPARE(form.blockedSummary().value_or(QString()), summary);
        // With no tip lit, the member hint falls back to the blocked summary.
        QCOMPARE(form.memberHint().value_or(QString()), summary);

        // allowedChannels is sorted alphabetically, which is also the order saved reminders send.
        QStringList allowed {u"email"_s, u"sms"_s, u"voice"_s, u"wechat"_s};
        for (const QString &key : blocked)
            allowed.removeAll(key);
        QCOMPARE(form.allowedChannels(), allowed);

        if (blocked.isEmpty())
            return;
        // A blocked chip only explains itself, for three seconds.
        const QString key = blocked.first();
        // Cleared first so the tap below would be visible if it selected anything.
        form.setChannels({});
        form.tapChannel(key);
        QVERIFY(form.channels().isEmpty());
        QVERIFY(form.memberTipHot());
        // While the tip is lit the hint shows only the tapped channel's message instead of the
        // summary.
        QCOMPARE(form.memberHint(), store->channelBlock(key));
        // Still lit one millisecond before the duration ends; it goes off exactly at tipDuration.
        clock->elapse(ReminderForm::tipDuration - 1ms);
        QVERIFY(form.memberTipHot());
        clock->elapse(1ms);
        QVERIFY(!form.memberTipHot());
        // After the tip ends the hint is the summary again.
        QCOMPARE(form.memberHint().value_or(QString()), summary);
        // Only blocked: the form can still be saved, with nothing to send.
        form.setChannels({key});
        form.setTitle(u"体检"_s);
        form.setDate(testStart().addDays(1));
        // The channel rule counts the selected set, not the usable ones, so a form with only a
        // blocked channel still saves.
        QVERIFY(form.canSave());
        QVERIFY(form.allowedChannels().isEmpty());
    }

    void tappingUsableChannelsToggles()
    {
        // The offline store has loaded no account, so no channel is blocked here.
        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        // A usable channel toggles: email is added next to the default WeChat, then WeChat is
        // removed.
        form.tapChannel(u"email"_s);
        QCOMPARE(form.channels(), (QSet<QString> {u"wechat"_s, u"email"_s}));
        form.tapChannel(u"wechat"_s);
        QCOMPARE(form.channels(), QSet<QString> {u"email"_s});
        QVERIFY(!form.memberTipHot());
        // Tapping a usable chip never lights the tip or sets a hint.
        QCOMPARE(form.memberHint(), std::nullopt);
    }

    // Each highlight has its own three seconds; the first to end clears it.
    void firstTipTimerClears()
    {
        // Trace: the first tip starts at 0 and would end at 3 s; the second starts at 2 s and
        // would end at 5 s.
        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        form.blinkTip(u"第一条"_s);
        clock->elapse(2s);
        // The newer text replaces the older, while the first tip's timer keeps running.
        form.blinkTip(u"第二条"_s);
        QCOMPARE(form.tipText(), u"第二条"_s);
        clock->elapse(999ms);
        QVERIFY(form.memberTipHot());
        // At 3 s, the first tip's end, the highlight goes off even though the second was lit only
        // 1 s earlier.
        clock->elapse(1ms);
        QVERIFY(!form.memberTipHot());
        // At 6 s the second tip's timer has also ended and does not relight anything.
        clock->elapse(3s);
        QVERIFY(!form.memberTipHot());
    }

    // type is the kind the form shows, time and advance come from the reminder's advance object,
    // channels is sorted, and config is what the form rebuilds from the reminder.
    void prefill_data()
    {
        QTest::addColumn<QByteArray>("reminder");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("advance");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QByteArray>("config");

        const QStringList wechat {u"wechat"_s};
        // Advance days and time and the notification list are read back; rows without them keep
        // 09:00, 0 and WeChat.
        QTest::newRow("todo") << QByteArray(R"({"_id":"1","type":"todo","title":"交房租",
            "advance":{"days":1,"time":"08:30"},"notification":["email","wechat"],
            "config":{"date":"2026-04-01"}})")
                              << u"todo"_s << u"08:30"_s << 1
                              << QStringList {u"email"_s, u"wechat"_s}
                              << QByteArray(R"({"date":"2026-04-01"})");
        QTest::newRow("countdown") << QByteArray(R"({"_id":"1","type":"countdown","title":"考试",
            "config":{"target_date":"2026-06-07"}})")
                                   << u"countdown"_s << u"09:00"_s << 0 << wechat
                                   << QByteArray(R"({"target_date":"2026-06-07"})");
        // A solar birthday keeps its own birth year, 1960, instead of the default.
        QTest::newRow("birthday, solar, this year")
            << QByteArray(R"({"_id":"1","type":"birthday","title":"妈妈生日",
            "advance":{"days":7,"time":"20:00"},
            "config":{"is_lunar":false,"month":12,"day":1,"birth_year":1960}})")
            << u"birthday"_s << u"20:00"_s << 7 << wechat
            << QByteArray(R"({"birth_year":1960,"day":1,"is_lunar":false,"month":12})");
        // Without a birth year the default 1996 stays.
        QTest::newRow("birthday, lunar") << QByteArray(R"({"_id":"1","type":"birthday",
            "title":"奶奶生日","config":{"is_lunar":true,"lunar_month":8,"lunar_day":8}})")
                                         << u"birthday"_s << u"09:00"_s << 0 << wechat
                                         << QByteArray(R"({"birth_year":1996,"is_lunar":true,
            "lunar_day":8,"lunar_month":8})");
        // Months [12, 1] come back as [1, 12].
        QTest::newRow("annual") << QByteArray(R"({"_id":"1","type":"annual","title":"交费",
            "config":{"months":[12,1],"days":[31]}})")
                                << u"annual"_s << u"09:00"_s << 0 << wechat
                                << QByteArray(R"({"days":[31],"months":[1,12]})");
        QTest::newRow("weekly custom") << QByteArray(R"({"_id":"1","type":"weekly","title":"跑步",
            "config":{"mode":"custom","weekdays":[6,0]}})")
                                       << u"weekly"_s << u"09:00"_s << 0 << wechat
                                       << QByteArray(R"({"mode":"custom","weekdays":[0,6]})");
        QTest::newRow("weekly interval") << QByteArray(R"({"_id":"1","type":"weekly",
            "title":"浇花","config":{"mode":"interval","interval_days":10,
            "start_date":"2026-04-02"}})")
                                         << u"weekly"_s << u"09:00"_s << 0 << wechat
                                         << QByteArray(R"({"interval_days":10,"mode":"interval",
            "start_date":"2026-04-02"})");
        // Without a mode the form falls back to every day, so the stored weekday [1] is not shown.
        QTest::newRow("weekly without a mode")
            << QByteArray(R"({"_id":"1","type":"weekly",
            "title":"跑步","config":{"weekdays":[1]}})")
            << u"weekly"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"mode":"all",
            "weekdays":[0,1,2,3,4,5,6]})");
        QTest::newRow("health") << QByteArray(R"({"_id":"1","type":"health","title":"吃药",
            "config":{"intervals":["21:30","07:15"]}})")
                                << u"health"_s << u"09:00"_s << 0 << wechat
                                << QByteArray(R"({"intervals":["07:15","21:30"]})");
        // Junk keeps the defaults.
        QTest::newRow("todo: no real day, no real time, advance of another type")
            << QByteArray(R"({"_id":"1","type":"todo","title":"x",
            "advance":{"days":"1","time":"25:99"},"config":{"date":"2026-13-40"}})")
            << u"todo"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"date":"2026-03-05"})");
        QTest::newRow("todo: a year out of range")
            << QByteArray(R"({"_id":"1","type":"todo","title":"x",
            "config":{"date":"99999-01-01"}})")
            << u"todo"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"date":"2026-03-05"})");
        // A config that is not an object leaves the countdown on today.
        QTest::newRow("countdown: config not an object")
            << QByteArray(R"({"_id":"1","type":"countdown","title":"x","config":"oops"})")
            << u"countdown"_s << u"09:00"_s << 0 << wechat
            << QByteArray(R"({"target_date":"2026-03-05"})");
        // Every value has the wrong JSON type, so mode, weekdays, interval and start all keep
        // their defaults.
        QTest::newRow("weekly: values of the wrong types")
            << QByteArray(R"({"_id":"1",
            "type":"weekly","title":"x","config":{"mode":7,"weekdays":"1,2",
            "interval_days":"3","start_date":5}})")
            << u"weekly"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"mode":"all",
            "weekdays":[0,1,2,3,4,5,6]})");
        // 9 and -1 are dropped as weekdays, leaving none, so the default 1 to 5 stays; the stored
        // mode custom is kept.
        QTest::newRow("weekly: numbers out of range")
            << QByteArray(R"({"_id":"1","type":"weekly",
            "title":"x","config":{"mode":"custom","weekdays":[9,-1],"interval_days":0}})")
            << u"weekly"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"mode":"custom",
            "weekdays":[1,2,3,4,5]})");
        // An unknown mode falls back to every day.
        QTest::newRow("weekly: an unknown mode")
            << QByteArray(R"({"_id":"1","type":"weekly",
            "title":"x","config":{"mode":"fortnightly","interval_days":100000}})")
            << u"weekly"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"mode":"all",
            "weekdays":[0,1,2,3,4,5,6]})");
        // Of the five entries, 08:00 and 8:00 both parse to 08:00 and collapse into one; x, 24:00
        // and the empty string are dropped.
        QTest::newRow("health: junk among the times")
            << QByteArray(R"({"_id":"1",
            "type":"health","title":"x","config":{"intervals":["x","08:00","8:00","24:00",""]}})")
            << u"health"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"intervals":["08:00"]})");
        // When no entry survives, the two default times stay.
        QTest::newRow("health: only junk") << QByteArray(R"({"_id":"1","type":"health",
            "title":"x","config":{"intervals":["早上"]}})")
                                           << u"health"_s << u"09:00"_s << 0 << wechat
                                           << QByteArray(R"({"intervals":["08:00","20:00"]})");
        // Months 0 and 13 are out of range and days is empty, so month 3 and day 5 from the clock
        // stay.
        QTest::newRow("annual: out of range and empty")
            << QByteArray(R"({"_id":"1",
            "type":"annual","title":"x","config":{"months":[0,13],"days":[]}})")
            << u"annual"_s << u"09:00"_s << 0 << wechat
            << QByteArray(R"({"days":[5],"months":[3]})");
        // 30 February is no date, so the picked date stays 5 March; the birth year is out of
        // range, so 1996 stays.
        QTest::newRow("birthday: no such day, birth year out of range")
            << QByteArray(R"({"_id":"1","type":"birthday","title":"x",
            "config":{"is_lunar":false,"month":2,"day":30,"birth_year":123456789}})")
            << u"birthday"_s << u"09:00"_s << 0 << wechat
            << QByteArray(R"({"birth_year":1996,"day":5,"is_lunar":false,"month":3})");
        // Lunar month 13 is rejected; the lunar numbers fall back to month 3 and day 5 taken from
        // the clock's date.
        QTest::newRow("birthday: lunar month 13")
            << QByteArray(R"({"_id":"1","type":"birthday",
            "title":"x","config":{"is_lunar":true,"lunar_month":13,"lunar_day":1}})")
            << u"birthday"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"birth_year":1996,
            "is_lunar":true,"lunar_day":5,"lunar_month":3})");
        QTest::newRow("an unknown kind keeps the kind")
            << QByteArray(R"({"_id":"1",
            "type":"meeting","title":"x","config":{"date":"2026-04-01"}})")
            << u"todo"_s << u"09:00"_s << 0 << wechat << QByteArray(R"({"date":"2026-03-05"})");
    }

    // Filled from the store's edit target when the form appears.
    void prefill()
    {
        QFETCH(QByteArray, reminder);
        QFETCH(QString, type);
        QFETCH(QString, time);
        QFETCH(int, advance);
        QFETCH(QStringList, channels);
        QFETCH(QByteArray, config);

        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        // Decoding returns a Decoded wrapper; hasValue is checked before it is dereferenced.
        const json::Decoded<Reminder> decoded = Reminder::fromJson(parseJsonObject(reminder));
        QVERIFY(decoded.hasValue());
        // The target is set before appeared, which is when the form reads it.
        offline.store.setEditTarget(*decoded);
        // The spy is created before appeared so the one focus request made while filling is
        // counted.
        QSignalSpy focus(&form, &ReminderForm::focusTitleRequested);
        form.appeared();

        // prefilledFor holds the id of the reminder the fields were filled from.
        QCOMPARE(form.prefilledFor(), decoded->id);
        QVERIFY(form.isEditing());
        QCOMPARE(form.title(), decoded->title);
        QCOMPARE(rawValue(form.type()), type);
        // The advance time is shown as the form's time field.
        QCOMPARE(ReminderForm::formatHM(form.time()), time);
        QCOMPARE(form.advanceDays(), advance);
        QCOMPARE(sorted(QStringList(form.channels().begin(), form.channels().end())), channels);
        QCOMPARE(compactJson(form.config()), compactJson(parseJsonObject(config)));
        QCOMPARE(focus.count(), 1);
    }

    // Closing forgets the target; opening on the same reminder again fills the form afresh,
    // while re-appearing without a close keeps what was typed.
    void closingAndReopening()
    {
        // The reminder has no config or advance, so every schedule field stays at its default.
        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        Reminder reminder;
        reminder.id = u"r1"_s;
        reminder.title = u"交房租"_s;
        reminder.type = ReminderType::todo;

        offline.store.setEditTarget(reminder);
        form.appeared();
        form.setTitle(u"改了一半"_s);
        // The same target is already filled, so a second appeared leaves the typed title alone.
        form.appeared();
        QCOMPARE(form.title(), u"改了一半"_s);

        // Closing also clears the store's edit target, not just the form's marker.
        form.disappeared();
        QCOMPARE(offline.store.editTarget(), std::nullopt);
        QCOMPARE(form.prefilledFor(), std::nullopt);

        offline.store.setEditTarget(reminder);
        // With prefilledFor cleared, the same reminder counts as new to the form and is filled
        // again.
        form.appeared();
        QCOMPARE(form.title(), u"交房租"_s);

        // Another target while shown fills the form for it.
        Reminder other = reminder;
        other.id = u"r2"_s;
        other.title = u"买菜"_s;
        // No appeared call: setting a target while the form is shown fills it at once.
        offline.store.setEditTarget(other);
        QCOMPARE(form.title(), u"买菜"_s);
        QCOMPARE(form.prefilledFor(), u"r2"_s);

        // A new reminder after an edit starts from the defaults.
        form.setType(ReminderType::health);
        form.disappeared();
        form.appeared();
        QCOMPARE(form.prefilledFor(), ReminderForm::newReminderKey);
        QCOMPARE(form.title(), QString());
        QCOMPARE(form.type(), ReminderType::todo);
        QVERIFY(!form.isEditing());
    }

    void resetKeepsBirthYearAndNewHealthTime()
    {
        auto clock = MockClock::install(testStart());
        Offline offline;
        ReminderForm &form = offline.form;
        // These two survive resetToNew, while advance days and the weekly mode go back to 0 and
        // every day.
        form.setBirthYear(1980);
        form.setNewHealthTime(*ReminderForm::parse(u"06:15"_s));
        form.setAdvanceDays(7);
        form.setWeeklyMode(u"custom"_s);
        form.resetToNew();
        QCOMPARE(form.birthYear(), 1980);
        QCOMPARE(ReminderForm::formatHM(form.newHealthTime()), u"06:15"_s);
        QCOMPARE(form.advanceDays(), 0);
        QCOMPARE(form.weeklyMode(), u"all"_s);
    }

    // One row per kind, with weekly expanded into its four modes; row names are the raw kind
    // values.
    void saveSendsTheForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");

        for (const ReminderType type : allReminderTypes) {
            if (type == ReminderType::weekly) {
                for (const QString &mode : {u"all"_s, u"workday"_s, u"custom"_s, u"interval"_s}) {
                    QTest::newRow(qPrintable(u"weekly "_s + mode)) << u"weekly"_s << mode;
                }
            } else {
                QTest::newRow(qPrintable(rawValue(type))) << rawValue(type) << u"all"_s;
            }
        }
    }

    // What reaches the service: trimmed title, kind, schedule, advance with the time, and
    // the channels; the window is dismissed at once.
    void saveSendsTheForm()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);

        // Both come from the service, so a save from this form reaches it over the loopback
        // connection.
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        auto clock = MockClock::install(testStart());
        ReminderForm form(*store, *auth);
        QSignalSpy dismissed(&form, &ReminderForm::dismissRequested);
        // Spaces and tabs around the title are trimmed before sending.
        form.setTitle(u" \t体检\t "_s);
        form.setType(typeOf(type));
        form.setWeeklyMode(mode);
        form.setDate(testStart().addDays(3));
        form.setTime(*ReminderForm::parse(u"07:05"_s));
        form.setAdvanceDays(2);
        form.setChannels({u"wechat"_s, u"email"_s});
        form.save();
        // save returns before the request finishes, with saving set.
        QVERIFY(form.saving());
        form.save(); // a second press while the first runs does nothing
        // waitUntil runs the event loop until the predicate holds; QVERIFY fails if it never does.
        QVERIFY(waitUntil([&] { return !form.saving(); }));

        // One create request despite the two presses.
        QCOMPARE(m_service.count(u"create"_s), 1);
        const QJsonObject data = m_service.bodyOf(u"create"_s).value(u"data"_s).toObject();
        QCOMPARE(data.value(u"type"_s).toString(), type);
        QCOMPARE(data.value(u"title"_s).toString(), u"体检"_s);
        // The sent schedule equals the form's own config for the row, so config covers every
        // kind's payload.
        QCOMPARE(compactJson(data.value(u"config"_s).toObject()), compactJson(form.config()));
        // The advance object carries the days and the time field's wall time, 07:05.
        QCOMPARE(compactJson(data.value(u"advance"_s).toObject()),
            QByteArray(R"({"days":2,"time":"07:05"})"));
        // Channels go out sorted, as in allowedChannels.
        QCOMPARE(data.value(u"notification"_s).toVariant().toStringList(),
            (QStringList {u"email"_s, u"wechat"_s}));
        // The dismiss request comes once the save succeeds, with no notice to show.
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(form.saveError(), std::nullopt);
    }

    // An edit sends no kind; the reminder is the store's edit target.
    void saveEditsTheTarget()
    {
        // The target decodes from an annual reminder with id r7, month 1 and day 2.
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        auto clock = MockClock::install(testStart());
        ReminderForm form(*store, *auth);
        const json::Decoded<Reminder> target = Reminder::fromJson(parseJsonObject(
            R"({"_id":"r7","type":"annual","title":"交费","config":{"months":[1],"days":[2]}})"));
        store->setEditTarget(*target);
        form.appeared();
        // Toggling a month that is not selected adds it, so the months become {1, 7}.
        form.toggleMonth(7);
        form.setTitle(u"交物业费"_s);
        // The spy is attached after appeared, counting only the save's dismissal.
        QSignalSpy dismissed(&form, &ReminderForm::dismissRequested);
        form.save();
        QVERIFY(waitUntil([&] { return !form.saving(); }));

        // An edit sends no create request at all; it uses the update endpoint with the target's
        // id.
        QCOMPARE(m_service.count(u"create"_s), 0);
        const QJsonObject body = m_service.bodyOf(u"update"_s);
        QCOMPARE(body.value(u"id"_s).toString(), u"r7"_s);
        const QJsonObject data = body.value(u"data"_s).toObject();
        QVERIFY(!data.contains(u"type"_s));
        QCOMPARE(data.value(u"title"_s).toString(), u"交物业费"_s);
        QCOMPARE(compactJson(data.value(u"config"_s).toObject()),
            QByteArray(R"({"days":[2],"months":[1,7]})"));
        QCOMPARE(dismissed.count(), 1);
    }

    // A failed save keeps the form open and as typed; typing clears the message.
    void failedSave()
    {
        // HTTP 200 with a non-zero code in the body is still treated as a failure, and the
        // service's message reaches the form.
        m_service.overrides.insert(u"create"_s,
            CannedResponse {200, QByteArrayLiteral(R"({"code":4001,"msg":"提醒数量已达上限"})")});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        auto clock = MockClock::install(testStart());
        ReminderForm form(*store, *auth);
        QSignalSpy dismissed(&form, &ReminderForm::dismissRequested);
        form.setTitle(u"体检"_s);
        form.setDate(testStart().addDays(1));
        form.save();
        QVERIFY(waitUntil([&] { return !form.saving(); }));

        // The stored error contains the service's message text.
        QVERIFY(form.saveError());
        QVERIFY(form.saveError()->contains(u"提醒数量已达上限"_s));
        QCOMPARE(form.status().kind, ReminderForm::Status::Kind::error);
        // An error takes over the status line with the same text.
        QCOMPARE(form.status().text, *form.saveError());
        QCOMPARE(form.title(), u"体检"_s);
        QCOMPARE(dismissed.count(), 0);
        // Any title change, here a trailing space, clears the error and returns the status to the
        // hint.
        form.setTitle(u"体检 "_s);
        QCOMPARE(form.saveError(), std::nullopt);
        QCOMPARE(form.status().kind, ReminderForm::Status::Kind::hint);
    }

    // The service cleaned the title: the notice shows for 1.6 s, then the window closes.
    void sanitisedTitleNotice()
    {
        // The create reply carries the sanitised flag, which the store records.
        m_service.data.insert(u"create"_s, QJsonObject {{u"title_sanitized"_s, true}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        auto clock = MockClock::install(testStart());
        ReminderForm form(*store, *auth);
        QSignalSpy dismissed(&form, &ReminderForm::dismissRequested);
        form.setTitle(u"<体检>"_s);
        form.setDate(testStart().addDays(1));
        form.save();
        QVERIFY(waitUntil([&] { return !form.saving(); }));

        // The notice takes over the status line.
        QCOMPARE(form.savedNotice(), u"标题中的特殊符号已自动去除"_s);
        QCOMPARE(form.status().kind, ReminderForm::Status::Kind::notice);
        QCOMPARE(form.status().text, u"标题中的特殊符号已自动去除"_s);
        // Reading the flag during the save clears it in the store, so it is not shown twice.
        QVERIFY(!store->titleSanitizedNotice()); // read and reset
        // No dismissal until noticeDuration has fully elapsed; it comes exactly then.
        clock->elapse(ReminderForm::noticeDuration - 1ms);
        QCOMPARE(dismissed.count(), 0);
        clock->elapse(1ms);
        QCOMPARE(dismissed.count(), 1);
        // Closing the form also clears the notice.
        form.disappeared();
        QCOMPARE(form.savedNotice(), std::nullopt);
    }

    void openMiniProgramAsksForTheSettingsPage()
    {
        // The canned scheme reply only gives the request something to return; what is checked is
        // what the form asks for.
        m_service.data.insert(
            u"mpScheme"_s, QJsonObject {{u"url"_s, u"https://mp.example.com/a"_s}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        ReminderForm form(*store, *auth);
        // The request is sent asynchronously, so the test waits until the service has counted it.
        form.openMiniProgram();
        QVERIFY(waitUntil([&] { return m_service.count(u"mpScheme"_s) == 1; }));
        // The request body names the settings page path.
        QVERIFY(QString::fromUtf8(compactJson(m_service.bodyOf(u"mpScheme"_s)))
                    .contains(u"/pages/settings/index"_s));
    }
};

// Qt Test main without a GUI application: the form is tested without widgets, and the event loop
// it runs serves the timers and the loopback requests.
QTEST_GUILESS_MAIN(TestReminderForm)
#include "tst_reminderform.moc"
