// reminder-crud against the stand-in service: create and list every kind with its due days,
// paging, completing one-shot and recurring reminders, partial updates, deleting, other users'
// reminders, statistics, holidays and the quota.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A parse error gives an empty object, so a broken literal shows up as a failing comparison rather
// than a crash.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Builds a complete create body: advance with days and time, and a wechat notification.
QJsonObject reminder(const QString &type, const QJsonObject &config,
    const QString &title = QStringLiteral("测试提醒"), qint64 advanceDays = 0,
    const QString &time = QStringLiteral("09:00"))
{
    return {{u"type"_s, type}, {u"title"_s, title}, {u"config"_s, config},
        {u"advance"_s, QJsonObject {{u"days"_s, advanceDays}, {u"time"_s, time}}},
        {u"notification"_s, QJsonArray {u"wechat"_s}}};
}

// Returns an empty string when the answer has no _id; tests use that to tell a refused create from
// an accepted one.
QString create(DevServerHarness &harness, const QString &token, const QJsonObject &data)
{
    return harness
        .call(
            QStringLiteral("reminder-crud"), {{u"action"_s, u"create"_s}, {u"data"_s, data}}, token)
        .value(u"_id"_s)
        .toString();
}

QJsonObject page(DevServerHarness &harness, const QString &token, const QJsonObject &filter)
{
    return harness.call(
        QStringLiteral("reminder-crud"), {{u"action"_s, u"list"_s}, {u"filter"_s, filter}}, token);
}

// Returns an empty object when the id is not on the given page; callers use isEmpty() to test
// membership.
QJsonObject findIn(const QJsonObject &page, const QString &id)
{
    for (const QJsonValue &entry : page.value(u"list"_s).toArray()) {
        if (entry.toObject().value(u"_id"_s).toString() == id)
            return entry.toObject();
    }
    return {};
}

// Status "all" with a page of 200 finds completed reminders too; an empty result means the
// reminder is deleted or not visible to this token.
QJsonObject listed(DevServerHarness &harness, const QString &token, const QString &id)
{
    return findIn(
        page(harness, token, {{u"page"_s, 1}, {u"pageSize"_s, 200}, {u"status"_s, u"all"_s}}), id);
}

// Returns the raw answer, so callers can check code() and msg() on refusals as well as on success.
HttpAnswer update(
    DevServerHarness &harness, const QString &token, const QString &id, const QJsonObject &data)
{
    return harness.post(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"update"_s}, {u"id"_s, id}, {u"data"_s, data}}, token);
}

} // namespace

class TestDevServerReminders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyKindListsWithItsDueDays_data();
    void everyKindListsWithItsDueDays();
    void listedRecordCarriesWhatWasStored();
    void paging_data();
    void paging();
    void activeListIsOrderedByDueDay();
    void completing_data();
    void completing();
    void completedCanBeReopened();
    void partialUpdate();
    void badUpdatesChangeNothing_data();
    void badUpdatesChangeNothing();
    void titlesAreCleaned_data();
    void titlesAreCleaned();
    void deleting();
    void anotherUsersReminderIsRefused_data();
    void anotherUsersReminderIsRefused();
    void statistics();
    void holidays();
    void quotaLimitsActiveReminders();

private:
    // Recreated in init() and dropped in cleanup(), which QTest calls around every test function
    // and every data row, so each case starts on a fresh server with a fresh login.
    std::unique_ptr<DevServerHarness> m_harness;
    QString m_token;
};

void TestDevServerReminders::init()
{
    m_harness = std::make_unique<DevServerHarness>();
    QVERIFY(m_harness->start());
    m_token = m_harness->login();
    QVERIFY(!m_token.isEmpty());
}

void TestDevServerReminders::cleanup()
{
    m_harness.reset();
}

void TestDevServerReminders::everyKindListsWithItsDueDays_data()
{
    // The two expected dates differ only by the advance days: next_date is the occurrence and
    // next_fire_date is when the reminder fires.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<qint64>("advance");
    QTest::addColumn<QString>("nextDate");
    QTest::addColumn<QString>("nextFireDate");

    // Now: Thursday 2026-05-07 10:00 in Beijing.
    QTest::newRow("todo") << "todo" << object(R"({"date":"2026-05-09"})") << qint64(0)
                          << "2026-05-09"
                          << "2026-05-09";
    // One day of advance moves the fire date to 2026-05-08 while the occurrence stays on 05-09.
    QTest::newRow("todo, a day ahead")
        << "todo" << object(R"({"date":"2026-05-09"})") << qint64(1) << "2026-05-09"
        << "2026-05-08";
    // A to-do in the past keeps its own date; nothing moves it forward.
    QTest::newRow("todo, overdue")
        << "todo" << object(R"({"date":"2026-05-01"})") << qint64(0) << "2026-05-01"
        << "2026-05-01";
    // 2026-06-01 minus 3 days of advance fires on 2026-05-29.
    QTest::newRow("countdown") << "countdown" << object(R"({"target_date":"2026-06-01"})")
                               << qint64(3) << "2026-06-01"
                               << "2026-05-29";
    QTest::newRow("birthday, later this year")
        << "birthday" << object(R"({"is_lunar":false,"month":5,"day":20,"birth_year":1990})")
        << qint64(0) << "2026-05-20"
        << "2026-05-20";
    // May 1 is before today, 2026-05-07, so the next birthday falls in 2027.
    QTest::newRow("birthday, passed")
        << "birthday" << object(R"({"is_lunar":false,"month":5,"day":1})") << qint64(0)
        << "2027-05-01"
        << "2027-05-01";
    // The lunar date is turned into a solar date in the current year.
    QTest::newRow("birthday, lunar")
        << "birthday" << object(R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})") << qint64(0)
        << "2026-09-25"
        << "2026-09-25";
    // Days are given out of order; the earliest of June 15 and June 1 after today is June 1.
    QTest::newRow("annual") << "annual" << object(R"({"months":[6],"days":[15,1]})") << qint64(0)
                            << "2026-06-01"
                            << "2026-06-01";
    // Weekday 1 after Thursday 2026-05-07 is Monday 2026-05-11.
    QTest::newRow("weekly, custom")
        << "weekly" << object(R"({"mode":"custom","weekdays":[1]})") << qint64(0) << "2026-05-11"
        << "2026-05-11";
    // Today is a workday and counts itself, so the next date is today.
    QTest::newRow("weekly, workday")
        << "weekly" << object(R"({"mode":"workday","weekdays":[1,2,3,4,5]})") << qint64(0)
        << "2026-05-07"
        << "2026-05-07";
    // Counting every 3 days from 2026-05-06 gives 05-06 and then 05-09; 05-06 is already past.
    QTest::newRow("weekly, interval")
        << "weekly" << object(R"({"mode":"interval","interval_days":3,"start_date":"2026-05-06"})")
        << qint64(0) << "2026-05-09"
        << "2026-05-09";
    // At 10:00 the 12:00 slot is still ahead today, even though the list is not sorted.
    QTest::newRow("health, later today")
        << "health" << object(R"({"intervals":["12:00","08:00"]})") << qint64(0) << "2026-05-07"
        << "2026-05-07";
    // 08:00 has already passed at 10:00, so the next slot is tomorrow.
    QTest::newRow("health, tomorrow")
        << "health" << object(R"({"intervals":["08:00"]})") << qint64(0) << "2026-05-08"
        << "2026-05-08";
}

void TestDevServerReminders::everyKindListsWithItsDueDays()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, config);
    QFETCH(qint64, advance);
    QFETCH(QString, nextDate);
    QFETCH(QString, nextFireDate);

    const QString id
        = create(*m_harness, m_token, reminder(type, config, QStringLiteral("提醒"), advance));
    QVERIFY(!id.isEmpty());
    // Looked up with status "all", so the check does not depend on which list the reminder lands
    // in.
    const QJsonObject entry = listed(*m_harness, m_token, id);
    QCOMPARE(entry.value(u"type"_s).toString(), type);
    QCOMPARE(entry.value(u"status"_s).toString(), QStringLiteral("active"));
    QCOMPARE(entry.value(u"next_date"_s).toString(), nextDate);
    QCOMPARE(entry.value(u"next_fire_date"_s).toString(), nextFireDate);
}

void TestDevServerReminders::listedRecordCarriesWhatWasStored()
{
    // Weekdays are unsorted with a repeat and the notification list repeats email, to show how the
    // stored form is normalised.
    const QJsonObject data {{u"type"_s, u"weekly"_s}, {u"title"_s, u"健身房"_s},
        {u"config"_s, object(R"({"mode":"custom","weekdays":[6,2,4,2]})")},
        {u"advance"_s, object(R"({"days":1,"time":"19:30"})")},
        {u"notification"_s, QJsonArray {u"email"_s, u"wechat"_s, u"email"_s}}};
    const HttpAnswer created = m_harness->post(
        QStringLiteral("reminder-crud"), {{u"action"_s, u"create"_s}, {u"data"_s, data}}, m_token);
    QCOMPARE(created.code(), 0);
    // The default true makes a missing title_sanitized field fail the check.
    QCOMPARE(created.data().toObject().value(u"title_sanitized"_s).toBool(true), false);
    const QJsonObject entry
        = listed(*m_harness, m_token, created.data().toObject().value(u"_id"_s).toString());
    QCOMPARE(entry.value(u"title"_s).toString(), QStringLiteral("健身房"));
    QCOMPARE(entry.value(u"advance"_s).toObject(), object(R"({"days":1,"time":"19:30"})"));
    // The repeated channel is dropped and the order of first appearance is kept.
    QCOMPARE(entry.value(u"notification"_s).toArray(), (QJsonArray {u"email"_s, u"wechat"_s}));
    // Weekdays come back sorted and without duplicates: [6,2,4,2] becomes [2,4,6].
    QCOMPARE(
        entry.value(u"config"_s).toObject(), object(R"({"mode":"custom","weekdays":[2,4,6]})"));
    QVERIFY(!entry.value(u"created_at"_s).toString().isEmpty());

    // A create without advance or notification takes the defaults.
    const QString plain = create(*m_harness, m_token,
        {{u"type"_s, u"todo"_s}, {u"title"_s, u"买菜"_s},
            {u"config"_s, object(R"({"date":"2026-05-08"})")}});
    const QJsonObject defaults = listed(*m_harness, m_token, plain);
    // The defaults match the advance and channel that reminder() sends.
    QCOMPARE(defaults.value(u"advance"_s).toObject(), object(R"({"days":0,"time":"09:00"})"));
    QCOMPARE(defaults.value(u"notification"_s).toArray(), QJsonArray {u"wechat"_s});
}

void TestDevServerReminders::paging_data()
{
    QTest::addColumn<QJsonObject>("filter");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("hasMore");

    // Five to-dos are created by paging(); page 3 of size 2 holds only the fifth, so hasMore turns
    // false.
    QTest::newRow("first page") << object(R"({"page":1,"pageSize":2})") << 2 << true;
    QTest::newRow("middle page") << object(R"({"page":2,"pageSize":2})") << 2 << true;
    QTest::newRow("last page") << object(R"({"page":3,"pageSize":2})") << 1 << false;
    QTest::newRow("past the end") << object(R"({"page":4,"pageSize":2})") << 0 << false;
    QTest::newRow("exactly all") << object(R"({"page":1,"pageSize":5})") << 5 << false;
    // A size of 0 is raised to 1, so page 1 holds one entry and four more remain.
    QTest::newRow("page size 0 counts as 1") << object(R"({"page":1,"pageSize":0})") << 1 << true;
    // A size of 100000 is capped at 200, which still covers all 5.
    QTest::newRow("page size above 200 counts as 200")
        << object(R"({"page":1,"pageSize":100000})") << 5 << false;
    // Without a filter the default page is large enough for all 5.
    QTest::newRow("no filter") << QJsonObject() << 5 << false;
}

void TestDevServerReminders::paging()
{
    QFETCH(QJsonObject, filter);
    QFETCH(int, count);
    QFETCH(bool, hasMore);

    // Five due days, 2026-05-10 to 05-14.
    for (int day = 10; day < 15; ++day)
        QVERIFY(!create(*m_harness, m_token,
            reminder(u"todo"_s, {{u"date"_s, QStringLiteral("2026-05-%1").arg(day)}}))
                     .isEmpty());
    const QJsonObject result = page(*m_harness, m_token, filter);
    QCOMPARE(result.value(u"list"_s).toArray().size(), count);
    // The default !hasMore makes a missing hasMore field fail the check.
    QCOMPARE(result.value(u"hasMore"_s).toBool(!hasMore), hasMore);
}

void TestDevServerReminders::activeListIsOrderedByDueDay()
{
    const QStringList days {
        u"2026-05-20"_s, u"2026-05-08"_s, u"2026-06-01"_s, u"2026-05-08"_s, u"2026-05-01"_s};
    QStringList ids;
    for (const QString &day : days)
        ids.append(create(*m_harness, m_token, reminder(u"todo"_s, {{u"date"_s, day}})));
    // No status in the filter: this is the list completing() treats as the active one.
    const QJsonArray list = page(*m_harness, m_token, object(R"({"page":1,"pageSize":10})"))
                                .value(u"list"_s)
                                .toArray();
    QStringList order;
    for (const QJsonValue &entry : list)
        order.append(entry.toObject().value(u"_id"_s).toString());
    // By due day; on the same day in the order of creation.
    QCOMPARE(order, (QStringList {ids[4], ids[1], ids[3], ids[0], ids[2]}));
}

void TestDevServerReminders::completing_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("status");
    // Recurring kinds stay active and move on; one-shot kinds end.
    QTest::addColumn<QString>("nextDate"); // empty: none reported

    QTest::newRow("to-do ends") << reminder(u"todo"_s, object(R"({"date":"2026-05-09"})"))
                                << "completed"
                                << "";
    QTest::newRow("countdown ends")
        << reminder(u"countdown"_s, object(R"({"target_date":"2026-05-07"})")) << "completed"
        << "";
    // The Monday 2026-05-11 occurrence is done, so the next one is 05-18.
    QTest::newRow("weekly moves on a week")
        << reminder(u"weekly"_s, object(R"({"mode":"custom","weekdays":[1]})")) << "active"
        << "2026-05-18";
    // Today's remaining slot is done, so the next date moves to 2026-05-08.
    QTest::newRow("health moves on a day")
        << reminder(u"health"_s, object(R"({"intervals":["08:00","12:00"]})")) << "active"
        << "2026-05-08";
    // Today, 2026-05-07, is the birthday; completing it moves the date to 2027-05-07.
    QTest::newRow("birthday moves on a year")
        << reminder(u"birthday"_s, object(R"({"month":5,"day":7})")) << "active"
        << "2027-05-07";
    // The May 7 occurrence is done, and the next month in the list gives 2026-06-07.
    QTest::newRow("annual moves on")
        << reminder(u"annual"_s, object(R"({"months":[5,6],"days":[7]})")) << "active"
        << "2026-06-07";
}

void TestDevServerReminders::completing()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, status);
    QFETCH(QString, nextDate);

    const QString id = create(*m_harness, m_token, data);
    const HttpAnswer done = update(*m_harness, m_token, id, {{u"status"_s, u"completed"_s}});
    QCOMPARE(done.code(), 0);
    const QJsonObject entry = listed(*m_harness, m_token, id);
    QCOMPARE(entry.value(u"status"_s).toString(), status);
    // A missing next_date reads as an empty string, which matches the empty expected value for
    // one-shot kinds.
    QCOMPARE(entry.value(u"next_date"_s).toString(), nextDate);

    // The reminder must be on exactly one list: the default list while active, the completed list
    // once ended.
    const bool inActive
        = !findIn(page(*m_harness, m_token, object(R"({"page":1,"pageSize":50})")), id).isEmpty();
    const bool inCompleted = !findIn(
        page(*m_harness, m_token, object(R"({"status":"completed","page":1,"pageSize":50})")), id)
                                  .isEmpty();
    QCOMPARE(inActive, status == QLatin1String("active"));
    QCOMPARE(inCompleted, status == QLatin1String("completed"));
}

void TestDevServerReminders::completedCanBeReopened()
{
    const QString id
        = create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")));
    QCOMPARE(update(*m_harness, m_token, id, {{u"status"_s, u"completed"_s}}).code(), 0);
    QCOMPARE(update(*m_harness, m_token, id, {{u"status"_s, u"active"_s}}).code(), 0);
    const QJsonObject entry = listed(*m_harness, m_token, id);
    QCOMPARE(entry.value(u"status"_s).toString(), QStringLiteral("active"));
    // Reopening brings back the date from the config rather than leaving it empty.
    QCOMPARE(entry.value(u"next_date"_s).toString(), QStringLiteral("2026-05-09"));
}

void TestDevServerReminders::partialUpdate()
{
    const QString id = create(*m_harness, m_token,
        reminder(u"todo"_s, object(R"({"date":"2026-05-09"})"), QStringLiteral("原标题"), 1,
            QStringLiteral("08:00")));
    QCOMPARE(update(*m_harness, m_token, id, {{u"title"_s, u"新标题"_s}}).code(), 0);
    QJsonObject entry = listed(*m_harness, m_token, id);
    QCOMPARE(entry.value(u"title"_s).toString(), QStringLiteral("新标题"));
    // A title-only update leaves advance and config as they were.
    QCOMPARE(entry.value(u"advance"_s).toObject(), object(R"({"days":1,"time":"08:00"})"));
    QCOMPARE(entry.value(u"config"_s).toObject(), object(R"({"date":"2026-05-09"})"));

    // Only the time is sent; days stays at 1, so advance is merged key by key rather than
    // replaced.
    QCOMPARE(
        update(*m_harness, m_token, id, {{u"advance"_s, object(R"({"time":"20:15"})")}}).code(), 0);
    QCOMPARE(update(*m_harness, m_token, id,
                 {{u"config"_s, object(R"({"date":"2026-05-12"})")},
                     {u"notification"_s, QJsonArray {u"email"_s}}})
                 .code(),
        0);
    entry = listed(*m_harness, m_token, id);
    QCOMPARE(entry.value(u"title"_s).toString(), QStringLiteral("新标题"));
    QCOMPARE(entry.value(u"advance"_s).toObject(), object(R"({"days":1,"time":"20:15"})"));
    QCOMPARE(entry.value(u"next_date"_s).toString(), QStringLiteral("2026-05-12"));
    // The new date 2026-05-12 with 1 day of advance fires on 2026-05-11.
    QCOMPARE(entry.value(u"next_fire_date"_s).toString(), QStringLiteral("2026-05-11"));
    QCOMPARE(entry.value(u"notification"_s).toArray(), QJsonArray {u"email"_s});
}

void TestDevServerReminders::badUpdatesChangeNothing_data()
{
    QTest::addColumn<QJsonObject>("data");

    // Each row breaks one rule; the update must be refused as a whole.
    QTest::newRow("config of another kind") << object(R"({"config":{"months":[1],"days":[1]}})");
    QTest::newRow("impossible date") << object(R"({"config":{"date":"2026-02-30"}})");
    QTest::newRow("time out of range") << object(R"({"advance":{"time":"25:00"}})");
    QTest::newRow("negative advance") << object(R"({"advance":{"days":-1}})");
    QTest::newRow("unknown status") << object(R"({"status":"archived"})");
    QTest::newRow("status not a string") << object(R"({"status":true})");
    QTest::newRow("unknown channel") << object(R"({"notification":["pigeon"]})");
    QTest::newRow("no channel") << object(R"({"notification":[]})");
    QTest::newRow("title of emoji only") << object(R"({"title":"🎉🎉"})");
    QTest::newRow("title not a string") << object(R"({"title":12})");
}

void TestDevServerReminders::badUpdatesChangeNothing()
{
    QFETCH(QJsonObject, data);

    const QString id
        = create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")));
    const QJsonObject before = listed(*m_harness, m_token, id);
    const HttpAnswer answer = update(*m_harness, m_token, id, data);
    // Refusals come back as HTTP 200, with the error carried in the body's code and msg.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), 400);
    QVERIFY(!answer.msg().isEmpty());
    // Equality with the earlier entry shows nothing was partly applied.
    QCOMPARE(listed(*m_harness, m_token, id), before);
}

void TestDevServerReminders::titlesAreCleaned_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("sanitized");

    QTest::newRow("plain") << "周会（三楼）"
                           << "周会（三楼）" << false;
    // Trimming spaces alone does not set title_sanitized.
    QTest::newRow("spaces trimmed only") << "  周会  "
                                         << "周会" << false;
    QTest::newRow("emoji") << "生日快乐🎂🎉"
                           << "生日快乐" << true;
    // The angle brackets are removed and the text between them is kept.
    QTest::newRow("markup") << "<b>开会</b>"
                            << "b开会/b" << true;
}

void TestDevServerReminders::titlesAreCleaned()
{
    QFETCH(QString, title);
    QFETCH(QString, stored);
    QFETCH(bool, sanitized);

    const HttpAnswer created = m_harness->post(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"create"_s},
            {u"data"_s, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})"), title)}},
        m_token);
    QCOMPARE(created.code(), 0);
    // The default !sanitized makes a missing flag fail the check.
    QCOMPARE(created.data().toObject().value(u"title_sanitized"_s).toBool(!sanitized), sanitized);
    const QString id = created.data().toObject().value(u"_id"_s).toString();
    QCOMPARE(listed(*m_harness, m_token, id).value(u"title"_s).toString(), stored);

    // A zero-width space is appended: the stored title ends up unchanged, but the update still
    // reports that something was removed.
    const HttpAnswer updated
        = update(*m_harness, m_token, id, {{u"title"_s, title + QStringLiteral("\u200B")}});
    QCOMPARE(updated.data().toObject().value(u"title_sanitized"_s).toBool(false), true);
    QCOMPARE(listed(*m_harness, m_token, id).value(u"title"_s).toString(), stored);
}

void TestDevServerReminders::deleting()
{
    const QString keep
        = create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")));
    const QString gone
        = create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-10"})")));
    QCOMPARE(m_harness
                 ->post(QStringLiteral("reminder-crud"),
                     {{u"action"_s, u"delete"_s}, {u"id"_s, gone}}, m_token)
                 .code(),
        0);
    QVERIFY(listed(*m_harness, m_token, gone).isEmpty());
    QVERIFY(!listed(*m_harness, m_token, keep).isEmpty());
    const HttpAnswer again = m_harness->post(
        QStringLiteral("reminder-crud"), {{u"action"_s, u"delete"_s}, {u"id"_s, gone}}, m_token);
    // A second delete of the same id gives the not-found answer, not success.
    QCOMPARE(again.code(), 404);
    QCOMPARE(again.msg(), QStringLiteral("提醒不存在"));
}

void TestDevServerReminders::anotherUsersReminderIsRefused_data()
{
    QTest::addColumn<QJsonObject>("body"); // "ID" stands for the other user's reminder

    QTest::newRow("update") << object(R"({"action":"update","id":"ID","data":{"title":"改了"}})");
    QTest::newRow("complete") << object(
        R"({"action":"update","id":"ID","data":{"status":"completed"}})");
    QTest::newRow("delete") << object(R"({"action":"delete","id":"ID"})");
    // An id that matches no reminder gets the same 404 as another user's reminder.
    QTest::newRow("injection in the id") << object(R"({"action":"delete","id":"x' OR '1'='1"})");
}

void TestDevServerReminders::anotherUsersReminderIsRefused()
{
    QFETCH(QJsonObject, body);

    const QString bob = m_harness->login(QStringLiteral("bob"));
    const QString id = create(*m_harness, bob,
        reminder(u"todo"_s, object(R"({"date":"2026-05-09"})"), QStringLiteral("鲍勃的")));
    const QJsonObject before = listed(*m_harness, bob, id);
    // Rows naming ID are pointed at the reminder just created; the remaining row keeps its id as
    // given.
    if (body.value(u"id"_s).toString() == QLatin1String("ID"))
        body.insert(u"id"_s, id);
    // The first user's token is used on the second user's reminder.
    const HttpAnswer answer = m_harness->post(QStringLiteral("reminder-crud"), body, m_token);
    QCOMPARE(answer.code(), 404);
    QCOMPARE(answer.msg(), QStringLiteral("提醒不存在"));
    // The owner still sees the reminder exactly as it was.
    QCOMPARE(listed(*m_harness, bob, id), before);
    // Nor does the other user's reminder show up in this user's lists.
    QVERIFY(listed(*m_harness, m_token, id).isEmpty());
}

void TestDevServerReminders::statistics()
{
    const QString a
        = create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")));
    create(*m_harness, m_token, reminder(u"todo"_s, object(R"({"date":"2026-05-10"})")));
    create(*m_harness, m_token, reminder(u"health"_s, object(R"({"intervals":["10:00"]})")));
    QCOMPARE(update(*m_harness, m_token, a, {{u"status"_s, u"completed"_s}}).code(), 0);
    const QJsonObject stats
        = m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token);
    // total counts completed reminders too: 2 active + 1 completed = 3.
    QCOMPARE(stats, object(R"({"total":3,"active":2,"completed":1})"));
}

void TestDevServerReminders::holidays()
{
    const QJsonArray list
        = m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"holidays"_s}}, m_token)
              .value(u"list"_s)
              .toArray();
    QMap<QString, int> termsByYear;
    QStringList newYears;
    QString previous;
    for (const QJsonValue &entry : list) {
        const QJsonObject day = entry.toObject();
        const QString date = day.value(u"date"_s).toString();
        // Dates in yyyy-MM-dd order correctly as plain strings, so the list must be
        // non-decreasing.
        QVERIFY2(date >= previous, qPrintable(date));
        previous = date;
        QVERIFY(!day.value(u"name"_s).toString().isEmpty());
        const QString type = day.value(u"type"_s).toString();
        QVERIFY(type == QLatin1String("holiday") || type == QLatin1String("term"));
        if (type == QLatin1String("term"))
            ++termsByYear[date.left(4)];
        if (day.value(u"name"_s).toString() == QStringLiteral("元旦"))
            newYears.append(date);
    }
    QCOMPARE(termsByYear.value(u"2026"_s), 24);
    QCOMPARE(termsByYear.value(u"2027"_s), 24);
    // Terms appear only for 2026 and 2027, 24 in each year.
    QCOMPARE(termsByYear.size(), 2);
    // One entry with this name for each year, on January 1.
    QCOMPARE(newYears, (QStringList {u"2026-01-01"_s, u"2027-01-01"_s}));
}

void TestDevServerReminders::quotaLimitsActiveReminders()
{
    // A new account is at the first level: 20 active reminders.
    const QString carol = m_harness->login(QStringLiteral("carol"));
    const QJsonObject growth
        = m_harness->call(QStringLiteral("membership"), {{u"action"_s, u"status"_s}}, carol)
              .value(u"growth"_s)
              .toObject();
    // The quota comes from the membership status, not from reminder-crud.
    QCOMPARE(growth.value(u"quota"_s).toInteger(), 20);
    QString first;
    for (int i = 0; i < 20; ++i) {
        const QString id
            = create(*m_harness, carol, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")));
        QVERIFY(!id.isEmpty());
        // Keeps the first id for the completed-then-reopen check below.
        first = first.isEmpty() ? id : first;
    }
    const HttpAnswer refused = m_harness->post(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"create"_s},
            {u"data"_s, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})"))}},
        carol);
    QCOMPARE(refused.code(), 403);
    // The refusal message includes the limit.
    QVERIFY(refused.msg().contains(QStringLiteral("20")));
    // Completed reminders do not count.
    QCOMPARE(update(*m_harness, carol, first, {{u"status"_s, u"completed"_s}}).code(), 0);
    QVERIFY(!create(*m_harness, carol, reminder(u"todo"_s, object(R"({"date":"2026-05-09"})")))
                 .isEmpty());
    // Nor can one be reopened past the quota.
    QCOMPARE(update(*m_harness, carol, first, {{u"status"_s, u"active"_s}}).code(), 403);
    // The refused reopen leaves the reminder completed.
    QCOMPARE(listed(*m_harness, carol, first).value(u"status"_s).toString(),
        QStringLiteral("completed"));
}

QTEST_GUILESS_MAIN(TestDevServerReminders)
#include "tst_devserver_reminders.moc"
