// Scheduling the desktop's alerts for reminders: which reminders, when, with what text and sound,
// what reaches the notification server, the panel timers, the settings, restarts and wake-ups;
// alerts put off by the user (snoozes) and what keeps or drops them.
// Runs in a private D-Bus session with the test notification server, under two device zones.
#include "AwaitTask.h"
#include "FakeNotifications.h"
#include "LogCapture.h"
#include "MockClock.h"
#include "Settle.h"

#include "alerts/Notifications.h"
#include "service/BJ.h"
#include "util/Clock.h"

#include <QDBusMessage>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Builds a wall-clock time in BJ::timeZone(), so rows are written as Beijing times; msec lets a
// row sit a fraction of a second before a boundary, as the 0.4-second row does.
QDateTime bj(int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second, msec), BJ::timeZone());
}

// A minimal open reminder: its title is a fixed prefix plus the id, which the panel and
// notification checks below expect, and its type defaults to health.
Reminder reminder(const QString &id, const QString &day, const QString &time,
    std::optional<ReminderType> type = ReminderType::health)
{
    Reminder made;
    made.id = id;
    made.title = QStringLiteral("提醒 ") + id;
    made.type = type;
    made.nextDate = day;
    made.time = time;
    return made;
}

// "id@yyyy-MM-dd HH:mm" in Beijing, for comparing due lists.
QStringList describe(const QList<DueAlert> &list)
{
    QStringList described;
    for (const DueAlert &alert : list) {
        described.append(alert.reminder.id + u'@'
            + alert.instant.toTimeZone(BJ::timeZone()).toString(u"yyyy-MM-dd HH:mm"));
    }
    return described;
}

// Identifiers in the centre's queue order, which the checks below expect to follow the instants.
QStringList identifiers(const Notifications &notifications)
{
    QStringList found;
    for (const NotificationRequest &request : notifications.center().pendingNotificationRequests())
        found.append(request.identifier);
    return found;
}

// Argument false is logind's announcement that the system has resumed; it is sent on the
// connection that owns org.freedesktop.login1, so it comes from the name a real logind would hold.
void sendWake(QDBusConnection &logind)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << false;
    QVERIFY(logind.send(signal));
}

using Rows = QList<Reminder>;

} // namespace

// Every slot starts from an empty temporary directory, so settings, the saved queue, panels and
// snoozes begin absent, and init() resets the fake server and makes it reachable.
class TestNotifications final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // A new UserDefaults on the same file at each call; the setup callback opens its own on that
    // file too, so a value set here is what the scheduler's next read sees.
    [[nodiscard]] UserDefaults defaults() const
    {
        return UserDefaults(m_dir->filePath(QStringLiteral("settings.json")));
    }

    // The real re-check period of a minute; `watchWakes`: logind's signal on the test's bus.
    [[nodiscard]] Notifications::Setup setup(bool watchWakes = false) const
    {
        Notifications::Setup setup;
        // The queue and the panel file go in a state subdirectory of the temporary directory; the
        // snooze tests show snoozes.json landing beside them.
        setup.center.stateFile = m_dir->filePath(QStringLiteral("state/notifications.json"));
        // Never frontmost, so the foreground rule never keeps an alert from the server in these
        // slots.
        setup.center.isFrontmost = [] { return false; };
        setup.defaults = [path = m_dir->filePath(QStringLiteral("settings.json"))] {
            return UserDefaults(path);
        };
        // Without watchWakes the monitor gets a connection that is not connected, so a logind
        // signal sent in one slot cannot re-arm timers in another.
        if (watchWakes)
            setup.wakeBus = &QDBusConnection::sessionBus;
        else
            setup.wakeBus = [] { return QDBusConnection(QStringLiteral("no such connection")); };
        return setup;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        std::ignore = FakeNotifications::setReachable(true); // false when it already is
        FakeNotifications::reset();
    }

    // --- dueList ---------------------------------------------------------------------------

    void dueList_data()
    {
        QTest::addColumn<Rows>("items");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        // now is 2026-05-07 09:00 in Beijing; the horizon 48 hours later.

        Reminder completed = reminder(u"done"_qs, u"2026-05-08"_qs, u"10:00"_qs);
        // A status of completed drops the reminder whatever its date.
        completed.status = u"completed"_qs;
        QTest::newRow("completed is skipped")
            << Rows {completed, reminder(u"open"_qs, u"2026-05-08"_qs, u"10:00"_qs)} << 60
            << QStringList {u"open@2026-05-08 10:00"_qs};

        // Day choice: nextDate wins when both are set, so a goes to the 8th; nextFireDate stands
        // in when nextDate is absent, so b is the 7th; with neither, c is left out.
        Reminder both = reminder(u"a"_qs, u"2026-05-08"_qs, u"10:00"_qs);
        both.nextFireDate = u"2026-05-07"_qs;
        Reminder fireDateOnly = reminder(u"b"_qs, QString(), u"11:00"_qs);
        fireDateOnly.nextDate.reset();
        fireDateOnly.nextFireDate = u"2026-05-07"_qs;
        Reminder neither = reminder(u"c"_qs, QString(), u"11:00"_qs);
        neither.nextDate.reset();
        QTest::newRow("nextDate before nextFireDate") << Rows {both, fireDateOnly,
            neither} << 60 << QStringList {u"b@2026-05-07 11:00"_qs, u"a@2026-05-08 10:00"_qs};

        // A day that fails to parse, such as a missing day or 30 February, or an hour of 25 drops
        // the reminder, while a time that is no time at all falls back to 09:00.
        QTest::newRow("day or time that does not parse")
            << Rows {reminder(u"a"_qs, u"2026-05"_qs, u"10:00"_qs),
                   reminder(u"b"_qs, u"2026-05-08"_qs, u"25:00"_qs),
                   reminder(u"c"_qs, u"2026-02-30"_qs, u"10:00"_qs),
                   reminder(u"d"_qs, u"2026-05-08"_qs, u"xx"_qs)}
            << 60 << QStringList {u"d@2026-05-08 09:00"_qs}; // no hour: 09:00

        // Strictly later than now: 08:59 and 09:00 itself are left out, 09:01 is kept.
        QTest::newRow("strictly after now")
            << Rows {reminder(u"past"_qs, u"2026-05-07"_qs, u"08:59"_qs),
                   reminder(u"now"_qs, u"2026-05-07"_qs, u"09:00"_qs),
                   reminder(u"next"_qs, u"2026-05-07"_qs, u"09:01"_qs)}
            << 60 << QStringList {u"next@2026-05-07 09:01"_qs};

        // Now plus horizonSeconds is included and one minute beyond is not; with now at 09:00 that
        // edge is 09:00 two days later.
        QTest::newRow("48-hour edge") << Rows {reminder(u"edge"_qs, u"2026-05-09"_qs, u"09:00"_qs),
            reminder(u"beyond"_qs, u"2026-05-09"_qs, u"09:01"_qs)}
                                      << 60 << QStringList {u"edge@2026-05-09 09:00"_qs};

        // Sorted by instant with ties left in input order: tie1 stays before tie2, though early
        // and late were listed out of order.
        QTest::newRow("earliest first, ties keep their order")
            << Rows {reminder(u"late"_qs, u"2026-05-08"_qs, u"08:00"_qs),
                   reminder(u"tie1"_qs, u"2026-05-07"_qs, u"12:00"_qs),
                   reminder(u"early"_qs, u"2026-05-07"_qs, u"10:00"_qs),
                   reminder(u"tie2"_qs, u"2026-05-07"_qs, u"12:00"_qs)}
            << 60
            << QStringList {u"early@2026-05-07 10:00"_qs, u"tie1@2026-05-07 12:00"_qs,
                   u"tie2@2026-05-07 12:00"_qs, u"late@2026-05-08 08:00"_qs};

        // The limit applies after sorting: of four unordered rows the two earliest, 10:00 and
        // 11:00, remain.
        QTest::newRow("limit keeps the earliest")
            << Rows {reminder(u"d"_qs, u"2026-05-07"_qs, u"13:00"_qs),
                   reminder(u"a"_qs, u"2026-05-07"_qs, u"10:00"_qs),
                   reminder(u"c"_qs, u"2026-05-07"_qs, u"12:00"_qs),
                   reminder(u"b"_qs, u"2026-05-07"_qs, u"11:00"_qs)}
            << 2 << QStringList {u"a@2026-05-07 10:00"_qs, u"b@2026-05-07 11:00"_qs};
    }

    void dueList()
    {
        QFETCH(Rows, items);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        const QDateTime now = bj(5, 7, 9, 0);
        const QList<DueAlert> list
            = Notifications::dueList(items, now, now.addSecs(Notifications::horizonSeconds), limit);
        QCOMPARE(describe(list), expected);
    }

    // A health reminder alerts at each of its times on its due day; the next day comes from the
    // service's next date.
    void healthTimes_data()
    {
        QTest::addColumn<Reminder>("item");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("expected");
        const QStringList times {u"08:00"_qs, u"12:00"_qs, u"18:00"_qs};
        // Whenever intervals are set and the type is health, the three interval times on the due
        // day replace the reminder's own time, 09:00.
        Reminder health = reminder(u"h"_qs, u"2026-05-07"_qs, u"09:00"_qs);
        health.config.intervals = times;
        // At 11:00 the 08:00 time has passed, so only 12:00 and 18:00 are listed.
        QTest::newRow("between its times")
            << health << bj(5, 7, 11, 0)
            << QStringList {u"h@2026-05-07 12:00"_qs, u"h@2026-05-07 18:00"_qs};
        QTest::newRow("before all") << health << bj(5, 7, 7, 0)
                                    << QStringList {u"h@2026-05-07 08:00"_qs,
                                           u"h@2026-05-07 12:00"_qs, u"h@2026-05-07 18:00"_qs};
        // At 19:00 every time is past and nextDate is still today, so nothing is listed; another
        // day comes only when nextDate moves.
        QTest::newRow("past all: none today") << health << bj(5, 7, 19, 0) << QStringList {};
        Reminder tomorrow = health;
        tomorrow.nextDate = u"2026-05-08"_qs;
        QTest::newRow("next due day") << tomorrow << bj(5, 7, 19, 0)
                                      << QStringList {u"h@2026-05-08 08:00"_qs,
                                             u"h@2026-05-08 12:00"_qs, u"h@2026-05-08 18:00"_qs};
        Reminder twice = health;
        // The same time listed twice yields one alert, not two at the same instant.
        twice.config.intervals = QStringList {u"12:00"_qs, u"12:00"_qs};
        QTest::newRow("a time listed twice")
            << twice << bj(5, 7, 11, 0) << QStringList {u"h@2026-05-07 12:00"_qs};
        Reminder noTimes = health;
        // An empty interval list falls back to the reminder's own time.
        noTimes.config.intervals = QStringList {};
        QTest::newRow("no times: its time")
            << noTimes << bj(5, 7, 8, 0) << QStringList {u"h@2026-05-07 09:00"_qs};
        Reminder todo = health;
        // Intervals count only for health; any other type keeps its own time.
        todo.type = ReminderType::todo;
        QTest::newRow("not health: its time only")
            << todo << bj(5, 7, 8, 0) << QStringList {u"h@2026-05-07 09:00"_qs};
    }

    void healthTimes()
    {
        QFETCH(Reminder, item);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, expected);
        const QList<DueAlert> list = Notifications::dueList(
            {item}, now, now.addSecs(Notifications::horizonSeconds), Notifications::maximumAlerts);
        QCOMPARE(describe(list), expected);
    }

    // Each time of a health reminder is a request of its own; snoozing one leaves the others,
    // and completing the reminder removes them all.
    void healthTimesScheduledApart()
    {
        // One minute before 12:00: 08:00 has passed, so two requests remain, each named after the
        // reminder id and its time.
        auto clock = MockClock::install(bj(5, 7, 11, 59));
        Reminder health = reminder(u"h"_qs, u"2026-05-07"_qs, u"09:00"_qs);
        health.config.intervals = QStringList {u"08:00"_qs, u"12:00"_qs, u"18:00"_qs};
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({health}));
        QCOMPARE(identifiers(notifications),
            (QStringList {u"reminder-h@12:00"_qs, u"reminder-h@18:00"_qs}));
        QCOMPARE(notifications.panelTimerCount(), 2);

        // Reaching 12:00 opens the panel; panelDue carries title, subtitle, panel seconds, 20 by
        // default, and the reminder id.
        clock->elapse(60s);
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.constFirst(), (QVariantList {u"提醒 h"_qs, u"健康 · 12:00"_qs, 20, u"h"_qs}));
        // A ten-minute snooze of the 12:00 alert sits beside 18:00; the fired 12:00 request does
        // not come back, so two panels remain, 18:00 and the snooze.
        notifications.snooze(health, 10);
        awaitTask(notifications.reschedule({health}));
        QCOMPARE(
            identifiers(notifications), (QStringList {u"reminder-h@18:00"_qs, u"snooze-h"_qs}));
        QCOMPARE(notifications.panelTimerCount(), 2);

        Reminder completed = health;
        completed.status = u"completed"_qs;
        // Completing the reminder clears its requests, its panel timers and its snooze in one
        // reschedule.
        awaitTask(notifications.reschedule({completed}));
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(notifications.panelTimerCount(), 0);
        QVERIFY(notifications.snoozes().entries().isEmpty());
    }

    // --- reschedule ------------------------------------------------------------------------

    void triggerInterval_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<double>("interval"); // 0: not scheduled
        // From 14:04:30 to 14:05 is 30 s. At 14:04:59.600 the gap is 0.4 s, yet the request is
        // expected one second ahead. From 14:05 to 14:05 two days on is 172,800 s, the edge and
        // still scheduled; a second more and nothing is.
        QTest::newRow("30 seconds") << bj(5, 7, 14, 4, 30) << u"2026-05-07"_qs << 30.0;
        QTest::newRow("0.4 seconds") << bj(5, 7, 14, 4, 59, 600) << u"2026-05-07"_qs << 1.0;
        QTest::newRow("exactly 48 hours") << bj(5, 7, 14, 5) << u"2026-05-09"_qs << 172'800.0;
        QTest::newRow("48 hours and a second") << bj(5, 7, 14, 4, 59) << u"2026-05-09"_qs << 0.0;
    }

    void triggerInterval()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        QFETCH(double, interval);
        auto clock = MockClock::install(now);
        Notifications notifications(setup());
        awaitTask(notifications.reschedule({reminder(u"r1"_qs, day, u"14:05"_qs)}));
        // A reachable fake server leaves the scheduler authorised once the reschedule is done.
        QVERIFY(notifications.authorized());
        if (interval == 0) {
            QCOMPARE(notifications.pendingCount(), 0);
            QCOMPARE(notifications.panelTimerCount(), 0);
            return;
        }
        QCOMPARE(notifications.pendingCount(), 1);
        const NotificationRequest request
            = notifications.center().pendingNotificationRequests().constFirst();
        QCOMPARE(request.identifier, u"reminder-r1"_qs);
        // fireDate is now plus the interval, compared in UTC, e.g. 14:04:30 Beijing plus 30 s.
        QCOMPARE(request.fireDate, now.addMSecs(qint64(interval * 1000)).toUTC());
        QCOMPARE(notifications.panelTimerCount(), 1);
    }

    void atMostSixtyOfSeventyFive()
    {
        const QDateTime now = bj(5, 7, 9, 0);
        auto clock = MockClock::install(now);
        Rows items;
        // Listed latest first, so the result shows sorting rather than input order: i = 1 is 09:30
        // and i = 75 is 37.5 hours out, all inside the 48-hour window, so only the count cuts.
        for (int i = 75; i >= 1; --i) { // latest first
            const QDateTime due = now.addSecs(i * 1800); // every half hour, up to 37.5 hours
            items.append(
                reminder(QString::number(i), due.toString(u"yyyy-MM-dd"), due.toString(u"HH:mm")));
        }
        Notifications notifications(setup());
        LogCapture log;
        awaitTask(notifications.reschedule(items));
        QStringList earliest;
        for (int i = 1; i <= 60; ++i)
            earliest.append(u"reminder-"_qs + QString::number(i));
        // Exactly the sixty earliest, in time order, with one panel timer each.
        QCOMPARE(identifiers(notifications), earliest);
        QCOMPARE(notifications.panelTimerCount(), 60);
        // One summary line with the count, the same line that reports 0 when nothing is scheduled.
        QCOMPARE(log.lines("tokala.notify"), QStringList {u"[notify] 已排 60 条本地通知"_qs});
    }

    void requestContent_data()
    {
        QTest::addColumn<std::optional<ReminderType>>("type");
        QTest::addColumn<QString>("body");
        // The body is the kind's label, a middle dot and the Beijing time; a reminder without a
        // type shows the time alone.
        QTest::newRow("health") << std::optional(ReminderType::health) << u"健康 · 14:05"_qs;
        QTest::newRow("todo") << std::optional(ReminderType::todo) << u"待办 · 14:05"_qs;
        QTest::newRow("anniversary")
            << std::optional(ReminderType::birthday) << u"纪念日 · 14:05"_qs;
        QTest::newRow("no kind") << std::optional<ReminderType>() << u"14:05"_qs;
    }

    void requestContent()
    {
        QFETCH(std::optional<ReminderType>, type);
        QFETCH(QString, body);
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        Notifications notifications(setup());
        awaitTask(
            notifications.reschedule({reminder(u"abc"_qs, u"2026-05-07"_qs, u"14:05"_qs, type)}));
        const NotificationContent content
            = notifications.center().pendingNotificationRequests().constFirst().content;
        QCOMPARE(content.title, u"提醒 abc"_qs);
        QCOMPARE(content.body, body);
        // Reminder requests are time-sensitive in every row, which delivery turns into urgency 2.
        QVERIFY(content.timeSensitive);
        // userInfo holds exactly the reminder id and title, nothing more.
        const QJsonObject userInfo {{u"id"_qs, u"abc"_qs}, {u"title"_qs, u"提醒 abc"_qs}};
        QCOMPARE(content.userInfo, userInfo);
    }

    void hmIsBeijingTime()
    {
        // hm() formats in Beijing time: 06:05 UTC is 14:05, and 23:59 UTC wraps past midnight to
        // 07:59.
        QCOMPARE(
            Notifications::hm(QDateTime(QDate(2026, 5, 7), QTime(6, 5), Qt::UTC)), u"14:05"_qs);
        QCOMPARE(
            Notifications::hm(QDateTime(QDate(2026, 5, 7), QTime(23, 59), Qt::UTC)), u"07:59"_qs);
    }

    void soundRule_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("notificationSound");
        // The notification asks for sound only when sound is on and the panel is off; with the
        // panel on the panel plays it, so the request stays silent.
        QTest::newRow("sound and panel: the panel plays it") << true << true << false;
        QTest::newRow("sound, no panel") << true << false << true;
        QTest::newRow("no sound, panel") << false << true << false;
        QTest::newRow("neither") << false << false << false;
    }

    void soundRule()
    {
        QFETCH(bool, sound);
        QFETCH(bool, panel);
        QFETCH(bool, notificationSound);
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        defaults().setBool(Notifications::kSound, sound);
        defaults().setBool(Notifications::kPanel, panel);
        Notifications notifications(setup());
        awaitTask(notifications.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs)}));
        QCOMPARE(notifications.center().pendingNotificationRequests().constFirst().content.sound,
            notificationSound);
        // A panel timer exists only while the panel setting is on.
        QCOMPARE(notifications.panelTimerCount(), panel ? 1 : 0);
    }

    void disabledRemovesEverythingAndSchedulesNothing()
    {
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        Notifications notifications(setup());
        const Rows items {reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs)};
        awaitTask(notifications.reschedule(items));
        QCOMPARE(notifications.pendingCount(), 1);
        QCOMPARE(notifications.panelTimerCount(), 1);

        // Turning alerts off makes the next reschedule clear the queue and the panel timers and
        // leave out the summary log line.
        defaults().setBool(Notifications::kEnabled, false);
        LogCapture log;
        awaitTask(notifications.reschedule(items));
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(notifications.panelTimerCount(), 0);
        QVERIFY(log.lines("tokala.notify").isEmpty());
    }

    void removesWhatAnEarlierRunLeft()
    {
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        {
            // A bare centre on the same state file stands for an earlier run that left a test
            // request and one the scheduler knows nothing about.
            NotificationCenter earlier(setup().center);
            const QDateTime now = Clock::currentDateTimeUtc();
            earlier.add({.identifier = u"test-ABC"_qs, .fireDate = now.addSecs(60)});
            earlier.add({.identifier = u"other"_qs, .fireDate = now.addSecs(90)});
        }
        Notifications notifications(setup());
        // Both are loaded at construction, before any reschedule.
        QCOMPARE(notifications.pendingCount(), 2);
        LogCapture log;
        // An empty reminder list removes whatever the queue held, including entries this run never
        // made, and logs a count of 0.
        awaitTask(notifications.reschedule({}));
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(log.lines("tokala.notify"), QStringList {u"[notify] 已排 0 条本地通知"_qs});
    }

    // --- settings --------------------------------------------------------------------------

    void settings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // invalid: not stored
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("seconds");
        // Each row stores one key in one JSON type. Only a real Boolean counts for the three
        // switches and only an integer for the panel seconds; anything else falls back to the
        // defaults, on, on, on and 20.
        const QString enabled = Notifications::kEnabled;
        const QString sound = Notifications::kSound;
        const QString panel = Notifications::kPanel;
        const QString seconds = Notifications::kPanelSeconds;
        QTest::newRow("nothing stored") << enabled << QVariant() << true << true << true << 20;
        QTest::newRow("enabled off") << enabled << QVariant(false) << false << true << true << 20;
        // A stored 0 is a number, not a Boolean, so enabled stays on.
        QTest::newRow("enabled as a number")
            << enabled << QVariant(qint64(0)) << true << true << true << 20;
        QTest::newRow("sound off") << sound << QVariant(false) << true << false << true << 20;
        QTest::newRow("sound as a string")
            << sound << QVariant(u"false"_qs) << true << true << true << 20;
        QTest::newRow("panel off") << panel << QVariant(false) << true << true << false << 20;
        QTest::newRow("panel as a fraction")
            << panel << QVariant(0.0) << true << true << true << 20;
        QTest::newRow("seconds 7") << seconds << QVariant(qint64(7)) << true << true << true << 7;
        // The string 5, the fraction 7.5 and true are all refused for the seconds; only the
        // integer 7 row changes them.
        QTest::newRow("seconds as a string")
            << seconds << QVariant(u"5"_qs) << true << true << true << 20;
        QTest::newRow("seconds as a fraction")
            << seconds << QVariant(7.5) << true << true << true << 20;
        QTest::newRow("seconds as a Boolean")
            << seconds << QVariant(true) << true << true << true << 20;
    }

    void settings()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, sound);
        QFETCH(bool, panel);
        QFETCH(int, seconds);
        UserDefaults store = defaults();
        // The setter is chosen by the variant's type, so the file holds a JSON Boolean, integer,
        // fraction or string; an invalid variant stores nothing and the defaults apply.
        switch (stored.typeId()) {
        case QMetaType::Bool:
            store.setBool(key, stored.toBool());
            break;
        case QMetaType::LongLong:
            store.setInteger(key, stored.toLongLong());
            break;
        case QMetaType::Double:
            store.setDouble(key, stored.toDouble());
            break;
        case QMetaType::QString:
            store.setString(key, stored.toString());
            break;
        default:
            break;
        }
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        Notifications notifications(setup());
        QCOMPARE(notifications.enabled(), enabled);
        QCOMPARE(notifications.sound(), sound);
        QCOMPARE(notifications.panel(), panel);
        QCOMPARE(notifications.panelSeconds(), seconds);

        // Scheduling reads them the same way.
        QSignalSpy due(&notifications, &Notifications::panelDue);
        // Due one minute ahead, so one panel fires on the elapse below and its third argument
        // shows the seconds read when it was scheduled.
        awaitTask(notifications.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"13:01"_qs)}));
        QCOMPARE(notifications.pendingCount(), enabled ? 1 : 0);
        // With alerts off nothing is scheduled; with the panel off the request exists but no panel
        // timer.
        QCOMPARE(notifications.panelTimerCount(), enabled && panel ? 1 : 0);
        if (enabled && panel) {
            clock->elapse(60s);
            QCOMPARE(due.count(), 1);
            QCOMPARE(due.constFirst().at(2).toInt(), seconds);
        }
    }

    void settingsAreReadOnEveryUse()
    {
        // Each accessor reads the settings file again: a change made later is seen at once, and
        // removing a key brings back its default.
        Notifications notifications(setup());
        defaults().setInteger(Notifications::kPanelSeconds, 7);
        QCOMPARE(notifications.panelSeconds(), 7);
        defaults().setInteger(Notifications::kPanelSeconds, 9);
        QCOMPARE(notifications.panelSeconds(), 9);
        defaults().setBool(Notifications::kSound, false);
        QVERIFY(!notifications.sound());
        defaults().remove(Notifications::kSound);
        QVERIFY(notifications.sound());
    }

    // --- delivery --------------------------------------------------------------------------

    void dueInstantReachesTheServerAndThePanel()
    {
        // Thirty seconds before the 14:05 reminder.
        auto clock = MockClock::install(bj(5, 7, 14, 4, 30));
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({reminder(u"w"_qs, u"2026-05-07"_qs, u"14:05"_qs)}));

        // Both alerts share the instant: a millisecond short nothing happens; on it panelDue is
        // emitted inside elapse(), while the server call arrives later over D-Bus.
        clock->elapse(30s - 1ms);
        QCOMPARE(due.count(), 0);
        QCOMPARE(notifications.pendingCount(), 1);
        QCOMPARE(FakeNotifications::calls().size(), 0);
        clock->elapse(1ms);
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.constFirst(), (QVariantList {u"提醒 w"_qs, u"健康 · 14:05"_qs, 20, u"w"_qs}));
        QCOMPARE(notifications.pendingCount(), 0);
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        const ReceivedNotification got = FakeNotifications::calls().constFirst();
        QCOMPARE(got.appName, u"嘟卡提醒"_qs);
        QCOMPARE(got.summary, u"提醒 w"_qs);
        QCOMPARE(got.body, u"健康 · 14:05"_qs);
        // Urgency 2 because reminder requests are time-sensitive.
        QCOMPARE(got.hints.value(u"urgency"_qs).toObject().value(u"value"_qs).toInt(), 2);
        // The panel plays the sound, so the notification is silent.
        QCOMPARE(
            got.hints.value(u"suppress-sound"_qs).toObject().value(u"value"_qs), QJsonValue(true));
        QCOMPARE(notifications.panelTimerCount(), 0);
        QCOMPARE(notifications.pendingCount(), 0);
    }

    void withoutAServerThePanelStillComes()
    {
        // The server is unreachable from the start, so the reschedule finds no authorisation and
        // queues no request; the panel timer is set all the same.
        QVERIFY(FakeNotifications::setReachable(false));
        auto clock = MockClock::install(bj(5, 7, 14, 4));
        defaults().setInteger(Notifications::kPanelSeconds, 7);
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({reminder(u"w"_qs, u"2026-05-07"_qs, u"14:05"_qs)}));
        QVERIFY(!notifications.authorized());
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(notifications.panelTimerCount(), 1);

        defaults().setInteger(Notifications::kPanelSeconds, 9); // too late for this alert
        clock->elapse(60s - 1ms);
        QCOMPARE(due.count(), 0);
        clock->elapse(1ms);
        QCOMPARE(due.count(), 1);
        // The panel shows 7 s, the value read when it was scheduled, not the 9 s set afterwards.
        QCOMPARE(due.constFirst(), (QVariantList {u"提醒 w"_qs, u"健康 · 14:05"_qs, 7, u"w"_qs}));
        QVERIFY(FakeNotifications::setReachable(true));
    }

    void wakeReArmsEveryTimer()
    {
        // A second connection to the same session bus takes logind's name, so the wake signal has
        // the sender a real logind would have.
        QDBusConnection logind
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"logind"_qs);
        QVERIFY(logind.registerService(u"org.freedesktop.login1"_qs));
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        {
            // The real re-check period: without the wake, nothing would happen for a minute.
            Notifications notifications(setup(true));
            QSignalSpy due(&notifications, &Notifications::panelDue);
            awaitTask(notifications.reschedule({reminder(u"w"_qs, u"2026-05-07"_qs, u"14:30"_qs)}));
            syncWithBus(QDBusConnection::sessionBus()); // the wake monitor's match rule is in
            clock->advanceSeconds(32 * 60); // asleep from before 14:30 until 14:32
            clock->elapse(30s); // the countdown of the re-check has not run out yet
            QCOMPARE(due.count(), 0);
            QCOMPARE(notifications.pendingCount(), 1);
            QCOMPARE(FakeNotifications::calls().size(), 0);

            // Only the wake makes the alert, two minutes late by now, fire before the minute's
            // re-check; at two minutes late it is still shown.
            sendWake(logind);
            QVERIFY(waitUntil([&] { return due.count() == 1; }, 3'000));
            runPendingEvents(); // the notification's timer, re-armed by the same wake
            QCOMPARE(notifications.pendingCount(), 0);
            QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 3'000));
        }
        // The scheduler was destroyed at the block's end, before the name is released and the
        // connection closed.
        QVERIFY(logind.unregisterService(u"org.freedesktop.login1"_qs));
        QDBusConnection::disconnectFromBus(u"logind"_qs);
    }

    void panelAlertTooLateAfterSleepIsDropped()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({reminder(u"w"_qs, u"2026-05-07"_qs, u"14:30"_qs),
            reminder(u"x"_qs, u"2026-05-07"_qs, u"16:00"_qs)}));
        // set() moves the clock to 15:00 without running timers; recheckTimers() finds the 14:30
        // panel half an hour late and drops it with no signal.
        clock->set(bj(5, 7, 15, 0)); // half an hour after the first alert
        notifications.recheckTimers();
        runPendingEvents();
        QCOMPARE(due.count(), 0);
        // Only the 16:00 panel remains.
        QCOMPARE(notifications.panelTimerCount(), 1);
        clock->set(bj(5, 7, 16, 0));
        // At 16:00 its panel is due; the recheck posts it to the event loop.
        notifications.recheckTimers();
        QCOMPARE(due.count(), 0); // never from inside the call
        runPendingEvents();
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.constFirst().at(0).toString(), u"提醒 x"_qs);
    }

    void pendingAlertsSurviveARestart()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        {
            Notifications first(setup());
            // The first run writes two requests and two panels to disk.
            awaitTask(first.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"14:01"_qs),
                reminder(u"b"_qs, u"2026-05-07"_qs, u"14:20"_qs)}));
            QCOMPARE(first.pendingCount(), 2);
        }
        // Started again without the service (no reschedule): the queue is still there, and so
        // are the panels.
        Notifications second(setup());
        QSignalSpy due(&second, &Notifications::panelDue);
        QCOMPARE(identifiers(second), (QStringList {u"reminder-a"_qs, u"reminder-b"_qs}));
        QCOMPARE(second.panelTimerCount(), 2);
        clock->elapse(60s);
        // A minute on, a has fired both as panel and notification, and b waits.
        QCOMPARE(identifiers(second), QStringList {u"reminder-b"_qs});
        QCOMPARE(due.count(), 1);
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        QCOMPARE(FakeNotifications::calls().constFirst().summary, u"提醒 a"_qs);
        QCOMPARE(due.constFirst(), (QVariantList {u"提醒 a"_qs, u"健康 · 14:01"_qs, 20, u"a"_qs}));
        QCOMPARE(second.panelTimerCount(), 1);
        // A panel that opened does not open again after the next start.
        Notifications third(setup());
        // A third start reads the panel file: only b's panel remains, so the panel already shown
        // is not repeated.
        QCOMPARE(third.panelTimerCount(), 1);
        QCOMPARE(third.panels().pending().constFirst().title, u"提醒 b"_qs);
    }

    // While a reschedule waits for the notification server, what was scheduled stays in force,
    // on disk too: a program that ends at that moment keeps every alert it had.
    void theSavedQueueIsNeverEmptiedOnTheWay()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        Notifications notifications(setup());
        awaitTask(notifications.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"15:00"_qs),
            reminder(u"b"_qs, u"2026-05-07"_qs, u"16:00"_qs)}));
        // Half a second of delay keeps the second reschedule waiting for the server's answer.
        FakeNotifications::setAnswerDelay(500);
        QCoro::Task<> next
            = notifications.reschedule({reminder(u"c"_qs, u"2026-05-07"_qs, u"17:00"_qs)});
        runPendingEvents(); // as far as it goes before the server answers
        {
            // Started at that moment, another instance reads a and b from both files, so the
            // pending reschedule has not yet touched the disk.
            Notifications restarted(setup());
            QCOMPARE(identifiers(restarted), (QStringList {u"reminder-a"_qs, u"reminder-b"_qs}));
            QCOMPARE(restarted.panelTimerCount(), 2);
        }
        QCOMPARE(notifications.pendingCount(), 2);
        QCOMPARE(notifications.panelTimerCount(), 2);
        // Once the answer comes, the new schedule replaces the old one in memory and on disk.
        awaitTask(std::move(next));
        FakeNotifications::setAnswerDelay(0);
        QCOMPARE(identifiers(notifications), QStringList {u"reminder-c"_qs});
        Notifications restarted(setup());
        QCOMPARE(identifiers(restarted), QStringList {u"reminder-c"_qs});
        QCOMPARE(restarted.panels().pending().constFirst().title, u"提醒 c"_qs);
    }

    // Notifications that go away while a reschedule waits for the server end it quietly.
    void rescheduleOutlivedByItsOwnerEndsQuietly()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        // Held by a unique_ptr so it can be destroyed while its reschedule is suspended.
        auto notifications = std::make_unique<Notifications>(setup());
        FakeNotifications::setAnswerDelay(300);
        QCoro::Task<> pending
            = notifications->reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"15:00"_qs)});
        // Destroyed mid-wait; awaiting the task afterwards must finish without effect.
        notifications.reset();
        awaitTask(std::move(pending));
        FakeNotifications::setAnswerDelay(0);
        // Nothing of the cut-short schedule reached disk.
        Notifications restarted(setup());
        QCOMPARE(restarted.pendingCount(), 0);
        QCOMPARE(restarted.panelTimerCount(), 0);
    }

    // A refresh every minute mostly brings the same schedule: neither file is written again then
    // (each write is flushed to disk), but a changed schedule is.
    void unchangedScheduleIsNotWrittenAgain()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        Notifications notifications(setup());
        const QList<Reminder> items {reminder(u"a"_qs, u"2026-05-07"_qs, u"15:00"_qs)};
        awaitTask(notifications.reschedule(items));
        // Both files are overwritten with a marker text; any rewrite by the next reschedule would
        // replace it.
        const QStringList files {m_dir->filePath(u"state/notifications.json"_qs),
            m_dir->filePath(u"state/panel-alerts.json"_qs)};
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("as it was");
        }
        // A minute on, the same list gives the same requests and panels, so neither file is
        // written.
        clock->elapse(60s);
        awaitTask(notifications.reschedule(items));
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("as it was"));
        }
        QCOMPARE(identifiers(notifications), QStringList {u"reminder-a"_qs});

        // A new time changes the schedule, and a restart reads 15:30 from both files, so they are
        // written properly again.
        awaitTask(notifications.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"15:30"_qs)}));
        Notifications restarted(setup());
        QCOMPARE(restarted.center().pendingNotificationRequests().constFirst().fireDate,
            bj(5, 7, 15, 30).toUTC());
        QCOMPARE(restarted.panels().pending().constFirst().instant, bj(5, 7, 15, 30).toUTC());
    }

    // Only a line or two of a title is ever seen; a title of a megabyte must not travel to the
    // notification server, nor fill the saved queue beyond what a restart reads back.
    void longTitlesAreCut()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        QList<Reminder> items;
        // Sixty reminders at 15:00, each titled with 1,048,576 characters.
        for (int i = 0; i < 60; ++i) {
            Reminder huge = reminder(QString::number(i), u"2026-05-07"_qs, u"15:00"_qs);
            huge.title = QString(1024 * 1024, u'长');
            items.append(huge);
        }
        {
            Notifications notifications(setup());
            awaitTask(notifications.reschedule(items));
            const NotificationContent content
                = notifications.center().pendingNotificationRequests().constFirst().content;
            // Cut to titleLimit characters plus an ellipsis; the title in userInfo is cut the same
            // way.
            QCOMPARE(content.title.size(), Notifications::titleLimit + 1);
            QVERIFY(content.title.endsWith(u'…'));
            QCOMPARE(content.userInfo.value(u"title"_qs).toString(), content.title);
        }
        // A restart reads back all 60 requests and panels, so both files stay within what loading
        // accepts.
        Notifications restarted(setup());
        QCOMPARE(restarted.pendingCount(), 60);
        QCOMPARE(restarted.panelTimerCount(), 60);
        QCOMPARE(
            restarted.panels().pending().constFirst().title.size(), Notifications::titleLimit + 1);
    }

    void missedWhileNotRunning_data()
    {
        QTest::addColumn<qint64>("lateSeconds");
        QTest::addColumn<int>("shown");
        // The cutoff is ten minutes late: 599 s is still shown, while 600 s or more becomes a
        // missed entry.
        QTest::newRow("five minutes late: shown") << qint64(5 * 60) << 1;
        QTest::newRow("just under ten minutes: shown") << qint64(10 * 60 - 1) << 1;
        QTest::newRow("ten minutes late: missed") << qint64(10 * 60) << 0;
        QTest::newRow("eleven minutes late: missed") << qint64(11 * 60) << 0;
        QTest::newRow("an hour and a half late: missed") << qint64(90 * 60) << 0;
    }

    void missedWhileNotRunning()
    {
        QFETCH(qint64, lateSeconds);
        QFETCH(int, shown);
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        {
            Notifications first(setup());
            awaitTask(first.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"14:01"_qs),
                reminder(u"b"_qs, u"2026-05-07"_qs, u"16:00"_qs)}));
        }
        // The clock moves while no instance runs: a, due at 14:01, is lateSeconds overdue at the
        // second start, and b at 16:00 is still ahead.
        clock->advanceSeconds(60 + lateSeconds);
        Notifications second(setup());
        QSignalSpy due(&second, &Notifications::panelDue);
        QSignalSpy added(&second.missed(), &MissedAlerts::added);
        QCOMPARE(second.pendingCount(), 2); // the missed one goes from the event loop
        runPendingEvents();
        // Once the loop has run a is gone either way, shown or recorded as missed, and b stays.
        QCOMPARE(second.pendingCount(), 1);
        // The calls reach the server in order: a notification shown has arrived before this.
        QCOMPARE(FakeNotifications::calls().size(), shown);
        QCOMPARE(due.count(), shown);
        // The notification and the panel of the alert make one entry.
        const QList<MissedAlert> expected {shown
                ? QList<MissedAlert> {}
                : QList<MissedAlert> {{u"a"_qs, u"提醒 a"_qs, bj(5, 7, 14, 1).toUTC()}}};
        // When late enough to miss, one entry with a's id, title and 14:01 instant is added once,
        // though both its notification and its panel went unshown.
        QCOMPARE(second.missed().entries(), expected);
        QCOMPARE(added.count(), expected.size());
    }

    void missedWhileAsleep()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        QSignalSpy added(&notifications.missed(), &MissedAlerts::added);
        awaitTask(notifications.reschedule({reminder(u"w"_qs, u"2026-05-07"_qs, u"14:30"_qs),
            reminder(u"x"_qs, u"2026-05-07"_qs, u"18:00"_qs)}));
        // Two hours past 14:30: the recheck records w as missed at its own instant, shows neither
        // panel nor notification, and keeps x for 18:00.
        clock->set(bj(5, 7, 16, 30)); // asleep from before 14:30 until two hours after it
        notifications.recheckTimers();
        runPendingEvents();
        QCOMPARE(notifications.missed().entries(),
            (QList<MissedAlert> {{u"w"_qs, u"提醒 w"_qs, bj(5, 7, 14, 30).toUTC()}}));
        QCOMPARE(added.count(), 1);
        QCOMPARE(due.count(), 0);
        QCOMPARE(FakeNotifications::calls().size(), 0);
        QCOMPARE(identifiers(notifications), QStringList {u"reminder-x"_qs});
        QCOMPARE(notifications.panelTimerCount(), 1);
    }

    // A refresh that comes after a sleep but before the wake's re-check still shows, or lists as
    // missed, what fell due meanwhile: a snooze or a reminder's own alert.
    void refreshBeforeTheWakeRecheck_data()
    {
        QTest::addColumn<bool>("snoozed");
        QTest::addColumn<int>("lateMinutes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("snooze, five minutes late") << true << 5 << true;
        QTest::newRow("snooze, an hour late") << true << 60 << false;
        QTest::newRow("alert, five minutes late") << false << 5 << true;
        QTest::newRow("alert, an hour late") << false << 60 << false;
    }

    void refreshBeforeTheWakeRecheck()
    {
        QFETCH(bool, snoozed);
        QFETCH(int, lateMinutes);
        QFETCH(bool, shown);
        auto clock = MockClock::install(bj(5, 7, 14, 5));
        // Snoozed case: the reminder's time is 14:05, which is now, so nothing is ahead until the
        // ten-minute snooze sets 14:15; otherwise the reminder's own time is 14:15.
        const Reminder a = reminder(u"a"_qs, u"2026-05-07"_qs, snoozed ? u"14:05"_qs : u"14:15"_qs);
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({a}));
        if (snoozed)
            notifications.snooze(a, 10);
        // Both alerts are due at 14:15.
        clock->set(bj(5, 7, 14, 15).addSecs(lateMinutes * 60));
        // Here the reschedule, not a timer, meets the overdue alert: five minutes late it shows,
        // an hour late it is recorded as missed at 14:15.
        awaitTask(notifications.reschedule({a}));
        QCOMPARE(due.count(), shown ? 1 : 0);
        QCOMPARE(notifications.missed().entries().size(), shown ? 0 : 1);
        if (!shown) {
            QCOMPARE(
                notifications.missed().entries().constFirst().instant, bj(5, 7, 14, 15).toUTC());
        }
        QVERIFY(
            waitUntil([&] { return FakeNotifications::calls().size() == (shown ? 1 : 0); }, 5'000));
        // Settled: the snooze is over and nothing is left to fire.
        QVERIFY(notifications.snoozes().entries().isEmpty());
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(notifications.panelTimerCount(), 0);
        // A restart confirms that the ended snooze is gone from disk as well.
        Notifications restarted(setup());
        QVERIFY(restarted.snoozes().entries().isEmpty());
    }

    // A snooze whose instant has passed stays until its alert has been shown: a refresh in
    // between keeps it, and its alert still comes.
    void passedSnoozeKeptUntilItFires()
    {
        // No server and no panel, so the snooze at 14:15 can reach no display.
        QVERIFY(FakeNotifications::setReachable(false));
        defaults().setBool(Notifications::kPanel, false);
        auto clock = MockClock::install(bj(5, 7, 14, 5));
        const Reminder a = reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs);
        Notifications notifications(setup());
        awaitTask(notifications.reschedule({a}));
        notifications.snooze(a, 10); // neither a notification nor a panel can show it now
        QCOMPARE(notifications.panelTimerCount(), 0);
        // Two minutes past the snooze; the refresh keeps it because it never fired.
        clock->set(bj(5, 7, 14, 17));
        awaitTask(notifications.reschedule({a}));
        QCOMPARE(notifications.snoozes().entries().size(), 1);

        // Removing the key brings the panel back to its default, on; the next reschedule then
        // fires the overdue snooze from the event loop, and only then is it dropped.
        defaults().remove(Notifications::kPanel);
        QSignalSpy due(&notifications, &Notifications::panelDue);
        awaitTask(notifications.reschedule({a}));
        runPendingEvents();
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.constFirst().at(0).toString(), u"提醒 a"_qs);
        QVERIFY(notifications.snoozes().entries().isEmpty());
        // Fired, not missed: two minutes late is inside the window.
        QVERIFY(notifications.missed().isEmpty());
        QVERIFY(FakeNotifications::setReachable(true));
    }

    // The test notification is nobody's reminder: never listed as missed.
    void testNotificationIsNeverMissed()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        Notifications notifications(setup());
        // The test notification is queued five seconds ahead with empty userInfo, unlike a
        // reminder's request.
        awaitTask(notifications.sendTestNotification());
        QCOMPARE(notifications.pendingCount(), 1);
        // An hour late, it leaves the queue and no missed entry appears.
        clock->set(bj(5, 7, 15, 0));
        notifications.recheckTimers();
        runPendingEvents();
        QCOMPARE(notifications.pendingCount(), 0);
        QVERIFY(notifications.missed().isEmpty());
    }

    void missedListKeepsOneEntryPerReminder()
    {
        MissedAlerts missed;
        QSignalSpy added(&missed, &MissedAlerts::added);
        // One entry per reminder id: the same instant again, an earlier instant and an entry with
        // no id are all ignored, and added fires once.
        missed.add({u"a"_qs, u"A"_qs, bj(5, 7, 12, 0)});
        missed.add({u"a"_qs, u"A"_qs, bj(5, 7, 12, 0)}); // its other display
        missed.add({u"a"_qs, u"A"_qs, bj(5, 7, 8, 0)}); // an earlier time
        missed.add({QString(), u"测试"_qs, bj(5, 7, 9, 0)}); // no reminder
        QCOMPARE(missed.entries().size(), 1);
        QCOMPARE(added.count(), 1);
        // A later instant for the same id replaces the entry, its instant compared in UTC.
        missed.add({u"a"_qs, u"A"_qs, bj(5, 7, 18, 0)}); // a later time replaces it
        QCOMPARE(
            missed.entries(), (QList<MissedAlert> {{u"a"_qs, u"A"_qs, bj(5, 7, 18, 0).toUTC()}}));
        // Sixty more at one-minute steps, all older than a's 18:00. The list ends up as ids 11 to
        // 59 plus a, so the oldest go first, and these checks hold together only for a limit of
        // 50.
        for (int i = 0; i < 60; ++i)
            missed.add({QString::number(i), u"R"_qs, bj(5, 6, 0, 0).addSecs(i * 60)});
        QCOMPARE(missed.entries().size(), MissedAlerts::limit);
        // The newest kept, earliest first.
        QCOMPARE(missed.entries().constFirst().reminderId, u"11"_qs);
        QCOMPARE(missed.entries().constLast().reminderId, u"a"_qs);
        // Removing by id and clearing both shrink the list.
        missed.remove(u"a"_qs);
        QCOMPARE(missed.entries().size(), MissedAlerts::limit - 1);
        missed.clear();
        QVERIFY(missed.isEmpty());
    }

    void laterRescheduleWins()
    {
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        Notifications notifications(setup());
        LogCapture log;
        // Both tasks start before either is awaited; the queue and panels must reflect the second
        // call whatever happened to the first.
        QCoro::Task<> first
            = notifications.reschedule({reminder(u"a"_qs, u"2026-05-07"_qs, u"14:00"_qs)});
        QCoro::Task<> second
            = notifications.reschedule({reminder(u"b"_qs, u"2026-05-07"_qs, u"14:00"_qs),
                reminder(u"c"_qs, u"2026-05-07"_qs, u"15:00"_qs)});
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(identifiers(notifications), (QStringList {u"reminder-b"_qs, u"reminder-c"_qs}));
        QCOMPARE(notifications.panelTimerCount(), 2);
        // The first call is overtaken while it waits for the notification server; when the
        // server answered at once, it finished before the second began and logged its own line.
        const QString scheduledOne = u"[notify] 已排 1 条本地通知"_qs;
        const QString scheduledTwo = u"[notify] 已排 2 条本地通知"_qs;
        const QStringList lines = log.lines("tokala.notify");
        const bool overtaken = lines == QStringList {scheduledTwo};
        const bool finishedFirst = lines == QStringList {scheduledOne, scheduledTwo};
        QVERIFY2(overtaken || finishedFirst, qPrintable(lines.join(u'|')));
    }

    // --- snoozes ---------------------------------------------------------------------------

    void snoozeAlertsAgainAfterItsMinutes()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 5));
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        const Reminder a = reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs);
        // At 14:05 the reminder's instant is now, which is not strictly after now, so nothing is
        // queued.
        awaitTask(notifications.reschedule({a}));
        QCOMPARE(notifications.pendingCount(), 0); // its instant is now: nothing ahead

        // The snooze queues one request, snooze-a, ten minutes after now, with the reminder's
        // title and id and a panel at the same instant.
        notifications.snooze(a, 10);
        QCOMPARE(identifiers(notifications), QStringList {u"snooze-a"_qs});
        const NotificationRequest request
            = notifications.center().pendingNotificationRequests().constFirst();
        QCOMPARE(request.fireDate, bj(5, 7, 14, 15).toUTC());
        QCOMPARE(request.content.title, u"提醒 a"_qs);
        QCOMPARE(request.content.userInfo.value(u"id"_qs).toString(), u"a"_qs);
        QCOMPARE(notifications.panels().pending().constFirst().instant, bj(5, 7, 14, 15).toUTC());

        // Putting it off again replaces the first snooze.
        clock->elapse(60s);
        // A second snooze a minute later moves it to 14:16 and leaves one entry, one request and
        // one panel.
        notifications.snooze(a, 10);
        QCOMPARE(identifiers(notifications), QStringList {u"snooze-a"_qs});
        QCOMPARE(notifications.panelTimerCount(), 1);
        QCOMPARE(notifications.snoozes().entries().size(), 1);

        clock->elapse(10min - 1ms);
        QCOMPARE(due.count(), 0);
        QCOMPARE(FakeNotifications::calls().size(), 0);
        clock->elapse(1ms);
        QCOMPARE(due.count(), 1);
        // The subtitle shows the snooze's own instant, 14:16, not the reminder's 14:05.
        QCOMPARE(due.constFirst(), (QVariantList {u"提醒 a"_qs, u"健康 · 14:16"_qs, 20, u"a"_qs}));
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        QCOMPARE(FakeNotifications::calls().constFirst().summary, u"提醒 a"_qs);

        // Once fired, the next schedule has no trace of it.
        awaitTask(notifications.reschedule({a}));
        // A reschedule after the snooze has fired finds nothing to keep.
        QVERIFY(notifications.snoozes().entries().isEmpty());
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(notifications.panelTimerCount(), 0);
    }

    void snoozeSurvivesARestart()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 5));
        const Reminder a = reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs);
        {
            Notifications first(setup());
            awaitTask(first.reschedule({a}));
            // A 30-minute snooze, 14:35, saved before the instance ends.
            first.snooze(a, 30);
        }
        Notifications second(setup());
        QCOMPARE(second.snoozes().entries().size(), 1);
        QCOMPARE(identifiers(second), QStringList {u"snooze-a"_qs});
        QCOMPARE(second.panelTimerCount(), 1);
        // The first schedule after the start keeps it.
        awaitTask(second.reschedule({a}));
        // The first reschedule after the start keeps it, the reminder being unchanged.
        QCOMPARE(identifiers(second), QStringList {u"snooze-a"_qs});
        QCOMPARE(second.center().pendingNotificationRequests().constFirst().fireDate,
            bj(5, 7, 14, 35).toUTC());
        QCOMPARE(second.panels().pending().constFirst().reminderId, u"a"_qs);
        QSignalSpy due(&second, &Notifications::panelDue);
        clock->elapse(30min);
        QCOMPARE(due.count(), 1);
    }

    void snoozeKeptOnlyForTheSameReminder_data()
    {
        QTest::addColumn<Rows>("items");
        QTest::addColumn<bool>("kept");
        const Reminder a = reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs);
        // Only a new nextDate keeps the snooze; an edit of title, time, config intervals or type
        // drops it, as do completion, deletion and an empty list.
        QTest::newRow("unchanged") << Rows {a} << true;
        Reminder movedOn = a;
        movedOn.nextDate = u"2026-05-14"_qs; // a recurring reminder's next day, set by the service
        QTest::newRow("next day moved on") << Rows {movedOn} << true;
        Reminder completed = a;
        completed.status = u"completed"_qs;
        QTest::newRow("completed") << Rows {completed} << false;
        QTest::newRow("deleted") << Rows {reminder(u"b"_qs, u"2026-05-07"_qs, u"16:00"_qs)}
                                 << false;
        Reminder retitled = a;
        retitled.title = u"改过的标题"_qs;
        QTest::newRow("title edited") << Rows {retitled} << false;
        Reminder retimed = a;
        retimed.time = u"15:00"_qs;
        QTest::newRow("time edited") << Rows {retimed} << false;
        Reminder reconfigured = a;
        reconfigured.config.intervals = QStringList {u"08:00"_qs, u"14:05"_qs};
        QTest::newRow("config edited") << Rows {reconfigured} << false;
        Reminder retyped = a;
        retyped.type = ReminderType::todo;
        QTest::newRow("kind edited") << Rows {retyped} << false;
        QTest::newRow("signed out") << Rows {} << false;
    }

    void snoozeKeptOnlyForTheSameReminder()
    {
        QFETCH(Rows, items);
        QFETCH(bool, kept);
        auto clock = MockClock::install(bj(5, 7, 14, 5));
        Notifications notifications(setup());
        // Snoozed straight away, with no reschedule before it, so the reschedule below is the one
        // that decides.
        notifications.snooze(reminder(u"a"_qs, u"2026-05-07"_qs, u"14:05"_qs), 10);
        awaitTask(notifications.reschedule(items));
        QCOMPARE(notifications.snoozes().entries().size(), kept ? 1 : 0);
        QCOMPARE(identifiers(notifications).contains(u"snooze-a"_qs), kept);
        // The snooze's panel; an edited reminder may have a panel of its own.
        const QList<PanelAlert> panels = notifications.panels().pending();
        // Counted by reminder id and the snooze instant 14:15, since an edited reminder may bring
        // a panel of its own at another time.
        QCOMPARE(std::count_if(panels.cbegin(), panels.cend(),
                     [](const PanelAlert &panel) {
                         return panel.reminderId == u"a"_qs
                             && panel.instant == bj(5, 7, 14, 15).toUTC();
                     }),
            kept ? 1 : 0);
        // On disk too.
        Notifications restarted(setup());
        // A restart reads the outcome back from the snooze file.
        QCOMPARE(restarted.snoozes().entries().size(), kept ? 1 : 0);
    }

    // Panel files of earlier versions carry no reminder id: they still load, as alerts without
    // actions.
    void panelFileWithoutReminderIdsLoads()
    {
        auto clock = MockClock::install(bj(5, 7, 14, 0));
        QVERIFY(QDir().mkpath(m_dir->filePath(u"state"_qs)));
        QFile file(m_dir->filePath(u"state/panel-alerts.json"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A format-1 panel file with instant, title, subtitle and seconds but no reminderId.
        file.write(QJsonDocument(
            QJsonObject {{u"format"_qs, 1},
                {u"panels"_qs,
                    QJsonArray {QJsonObject {
                        {u"instant"_qs, bj(5, 7, 14, 1).toUTC().toString(Qt::ISODateWithMs)},
                        {u"title"_qs, u"旧提醒"_qs}, {u"subtitle"_qs, u"待办 · 14:01"_qs},
                        {u"seconds"_qs, 20}}}}})
                       .toJson());
        file.close();
        Notifications notifications(setup());
        QSignalSpy due(&notifications, &Notifications::panelDue);
        QCOMPARE(notifications.panelTimerCount(), 1);
        clock->elapse(60s);
        QCOMPARE(due.count(), 1);
        // It still fires on time, with an empty reminder id as the fourth argument.
        QCOMPARE(
            due.constFirst(), (QVariantList {u"旧提醒"_qs, u"待办 · 14:01"_qs, 20, QString()}));
    }

    void oddSnoozeFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");
        // Unparsable content and a snoozes field that is no list load nothing; entries without
        // reminderId or instant are skipped one by one, keeping the complete one; 100 entries are
        // cut to SnoozeList::limit.
        QTest::newRow("not JSON") << QByteArray("snoozes") << 0;
        QTest::newRow("not a list") << QByteArray(R"({"format":1,"snoozes":{}})") << 0;
        QTest::newRow("entries without a reminder or instant") << QByteArray(
            R"({"format":1,"snoozes":[{"reminderId":"a","fingerprint":"f"},)"
            R"({"fingerprint":"f","instant":"2026-05-07T06:10:00.000Z"},)"
            R"({"reminderId":"a","fingerprint":"f","instant":"2026-05-07T06:10:00.000Z"}]})")
                                                               << 1;
        QByteArray many = R"({"format":1,"snoozes":[)";
        for (int i = 0; i < 100; ++i) {
            many += (i > 0 ? "," : "")
                + QStringLiteral(
                    R"({"reminderId":"r%1","fingerprint":"f","instant":"2026-05-07T06:10:00.000Z"})")
                      .arg(i)
                      .toUtf8();
        }
        many += "]}";
        QTest::newRow("too many") << many << int(SnoozeList::limit);
    }

    void oddSnoozeFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        QVERIFY(QDir().mkpath(m_dir->filePath(u"state"_qs)));
        QFile file(m_dir->filePath(u"state/snoozes.json"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Loaded at construction; no reschedule runs, so only loading is judged.
        Notifications notifications(setup());
        QCOMPARE(notifications.snoozes().entries().size(), loaded);
    }

    // --- permission and the test notification ----------------------------------------------

    void requestAuthorization()
    {
        Notifications notifications(setup());
        QSignalSpy changed(&notifications, &Notifications::authorizedChanged);
        // No delegate before the request; afterwards the scheduler's presenter is installed and
        // authorizedChanged fires once.
        QVERIFY(!notifications.center().display().delegate());
        awaitTask(notifications.requestAuthorization());
        QVERIFY(notifications.authorized());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(notifications.center().display().delegate(), &notifications.presenter());
    }

    void requestAuthorizationWithoutAServer_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("line");
        QTest::newRow("panel on") << true << u"[notify] 没有桌面通知服务，提醒只用浮动面板显示"_qs;
        QTest::newRow("panel off")
            << false << u"[notify] 没有桌面通知服务，浮动面板也已关闭，提醒不会弹出"_qs;
    }

    void requestAuthorizationWithoutAServer()
    {
        QFETCH(bool, panel);
        QFETCH(QString, line);
        defaults().setBool(Notifications::kPanel, panel);
        QVERIFY(FakeNotifications::setReachable(false));
        Notifications notifications(setup());
        LogCapture log;
        awaitTask(notifications.requestAuthorization());
        // Not authorised, and exactly one line is logged, its text depending on whether the panel
        // is on.
        QVERIFY(!notifications.authorized());
        // A session without a notification server is normal: one plain line, no bus error.
        QCOMPARE(log.lines("tokala.notify"), QStringList {line});
        // The presenter is installed all the same.
        QCOMPARE(notifications.center().display().delegate(), &notifications.presenter());

        // refreshAuthorization() asks again and finds the server back.
        QVERIFY(FakeNotifications::setReachable(true));
        awaitTask(notifications.refreshAuthorization());
        QVERIFY(notifications.authorized());
    }

    void requestAuthorizationWithoutASessionBus()
    {
        Notifications::Setup noBus = setup();
        // The centre's bus is a connection that is not connected; the one failure line must be the
        // fixed prefix followed by a non-empty reason, checked by comparing lengths.
        noBus.center.bus = [] { return QDBusConnection(QStringLiteral("no such connection")); };
        Notifications notifications(noBus);
        LogCapture log;
        awaitTask(notifications.requestAuthorization());
        QVERIFY(!notifications.authorized());
        // Any other failure is reported as one, with the reason.
        const QStringList lines = log.lines("tokala.notify");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(u"[notify] 申请通知权限失败："_qs)
                && lines.constFirst().size() > QStringView(u"[notify] 申请通知权限失败：").size(),
            qPrintable(lines.constFirst()));
    }

    void testNotification_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("panelSound");
        // soundRequested fires only with both sound and panel on, while the request itself carries
        // sound whenever sound is on, panel or not.
        QTest::newRow("sound and panel") << true << true << 1;
        QTest::newRow("sound, no panel") << true << false << 0;
        QTest::newRow("no sound") << false << true << 0;
    }

    void testNotification()
    {
        QFETCH(bool, sound);
        QFETCH(bool, panel);
        QFETCH(int, panelSound);
        auto clock = MockClock::install(bj(5, 7, 13, 0));
        defaults().setBool(Notifications::kSound, sound);
        defaults().setBool(Notifications::kPanel, panel);
        Notifications notifications(setup());
        QSignalSpy soundRequested(&notifications, &Notifications::soundRequested);
        awaitTask(notifications.sendTestNotification());
        QCOMPARE(soundRequested.count(), panelSound);
        QCOMPARE(notifications.pendingCount(), 1);
        const NotificationRequest request
            = notifications.center().pendingNotificationRequests().constFirst();
        // The identifier is test- followed by an upper-case UUID, fresh at each call.
        static const QRegularExpression uuid(
            u"^test-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs);
        QVERIFY2(uuid.match(request.identifier).hasMatch(), qPrintable(request.identifier));
        QCOMPARE(request.fireDate, bj(5, 7, 13, 0, 5).toUTC()); // five seconds from now
        QCOMPARE(request.content.title, u"嘟卡提醒"_qs);
        QCOMPARE(request.content.body, u"这是一条测试通知，说明系统通知能正常弹出"_qs);
        QCOMPARE(request.content.sound, sound);
        QVERIFY(request.content.timeSensitive);
        QVERIFY(request.content.userInfo.isEmpty());

        // Fires at five seconds, not a millisecond sooner.
        clock->elapse(5s - 1ms);
        QCOMPARE(notifications.pendingCount(), 1);
        clock->elapse(1ms);
        QCOMPARE(notifications.pendingCount(), 0);
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        QCOMPARE(FakeNotifications::calls().constFirst().summary, u"嘟卡提醒"_qs);

        // Each test notification is a request of its own.
        awaitTask(notifications.sendTestNotification());
        // Two more calls give two pending requests, not one replacing the other.
        awaitTask(notifications.sendTestNotification());
        QCOMPARE(notifications.pendingCount(), 2);
    }

    void testNotificationWithoutAServer()
    {
        // Without a server nothing is queued, no sound is asked for, and one line is logged.
        QVERIFY(FakeNotifications::setReachable(false));
        Notifications notifications(setup());
        QSignalSpy soundRequested(&notifications, &Notifications::soundRequested);
        LogCapture log;
        awaitTask(notifications.sendTestNotification());
        QCOMPARE(log.lines("tokala.notify"),
            QStringList {u"[notify] 没有通知权限，去「系统设置 → 通知 → 嘟卡提醒」打开"_qs});
        QCOMPARE(notifications.pendingCount(), 0);
        QCOMPARE(soundRequested.count(), 0);
        QVERIFY(FakeNotifications::setReachable(true));
    }
};

// Core application only: these slots need the event loop and D-Bus, not a GUI.
QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
