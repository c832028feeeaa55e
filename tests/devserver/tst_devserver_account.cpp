// Account calls: profile, membership and level, daily check-in, the mini-program link, and the
// delivery log that fills as reminders fall due.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Parses a JSON literal into an object; text that is not a JSON object gives an empty object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Sends a compact JSON body to /admin/<action> over plain HTTP and returns the raw answer, so
// callers can check its code; the "user" action is how these tests change an account's contact
// fields, points and membership.
HttpAnswer admin(DevServerHarness &harness, const QString &action, const QJsonObject &body)
{
    return harness.request("POST", QStringLiteral("/admin/") + action,
        QJsonDocument(body).toJson(QJsonDocument::Compact), {{"Content-Type", "application/json"}});
}

// Creates a reminder through the reminder-crud call and returns its new _id; callers treat an
// empty string as a failed create.
QString create(DevServerHarness &harness, const QString &token, const char *data)
{
    return harness
        .call(QStringLiteral("reminder-crud"),
            {{u"action"_s, u"create"_s}, {u"data"_s, object(data)}}, token)
        .value(u"_id"_s)
        .toString();
}

// Fetches one page of the caller's delivery log, counting pages from 1; the tests read
// list.first() as the newest entry.
QJsonObject logs(DevServerHarness &harness, const QString &token, int page = 1)
{
    return harness.call(QStringLiteral("user-login"),
        {{u"action"_s, u"get_notification_logs"_s}, {u"page"_s, page}}, token);
}

} // namespace

class TestDevServerAccount final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void profile();
    void membershipAndLevel_data();
    void membershipAndLevel();
    void checkInOnceADay();
    void streak_data();
    void streak();
    void miniProgramLink();
    void deliveriesFollowTheProfile();
    void deliveryOncePerOccurrence();
    void logPages();

private:
    // Rebuilt by init for every test function, so each test starts from a fresh server, clock and
    // account with no points, check-ins, reminders or log entries.
    std::unique_ptr<DevServerHarness> m_harness;
    // Token of the account that init logs in; every call below is made as that account unless
    // another token is fetched.
    QString m_token;
};

void TestDevServerAccount::init()
{
    m_harness = std::make_unique<DevServerHarness>();
    QVERIFY(m_harness->start());
    m_token = m_harness->login(QStringLiteral("erin"));
    QVERIFY(!m_token.isEmpty());
}

void TestDevServerAccount::cleanup()
{
    m_harness.reset();
}

void TestDevServerAccount::profile()
{
    QJsonObject me = m_harness->call(QStringLiteral("user-login"), {}, m_token);
    QCOMPARE(me.value(u"register_time"_s).toString(), QStringLiteral("2026-05-07T02:00:00Z"));
    // toString returns the default "x" only for a missing or non-string field, so comparing with
    // an empty string proves each contact field is present but blank on a new account.
    QCOMPARE(me.value(u"mp_openid"_s).toString(u"x"_s), QString());
    QCOMPARE(me.value(u"email"_s).toString(u"x"_s), QString());
    QCOMPARE(me.value(u"phone"_s).toString(u"x"_s), QString());
    // Only the presence of the follow status is checked here; its value is set and checked below.
    QVERIFY(me.contains(u"mp_follow_status"_s));

    // The admin change is visible on the very next profile read, with no new login.
    QCOMPARE(
        admin(*m_harness, QStringLiteral("user"),
            object(
                R"({"account":"erin","mp_openid":"oE1","mp_follow_status":"following","email":"e@example.com"})"))
            .code(),
        0);
    me = m_harness->call(QStringLiteral("user-login"), {}, m_token);
    QCOMPARE(me.value(u"mp_openid"_s).toString(), QStringLiteral("oE1"));
    QCOMPARE(me.value(u"mp_follow_status"_s).toString(), QStringLiteral("following"));
    QCOMPARE(me.value(u"email"_s).toString(), QStringLiteral("e@example.com"));
    // A number where the email string belongs is refused with HTTP 400.
    QCOMPARE(
        admin(*m_harness, QStringLiteral("user"), object(R"({"account":"erin","email":7})")).code(),
        400);
}

// Each row gives the admin change and the expected member flag, level name and quota: 0, 100, 350
// and 5000 points give levels 1, 2, 3 and 5 with quotas 20, 50, 100 and 500, while membership
// alone lifts the quota to 9999 and leaves the level at 1.
void TestDevServerAccount::membershipAndLevel_data()
{
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("level");
    QTest::addColumn<qint64>("quota");

    QTest::newRow("new account") << QJsonObject() << false << "Lv1 新芽" << qint64(20);
    QTest::newRow("100 points") << object(R"({"points":100})") << false << "Lv2 嫩叶" << qint64(50);
    QTest::newRow("350 points") << object(R"({"points":350})") << false << "Lv3 小树"
                                << qint64(100);
    QTest::newRow("5000 points") << object(R"({"points":5000})") << false << "Lv5 森林"
                                 << qint64(500);
    QTest::newRow("member") << object(R"({"is_member":true})") << true << "Lv1 新芽"
                            << qint64(9999);
}

void TestDevServerAccount::membershipAndLevel()
{
    QFETCH(QJsonObject, change);
    QFETCH(bool, member);
    QFETCH(QString, level);
    QFETCH(qint64, quota);

    // The first row sends no change, so it checks the status of a fresh account.
    if (!change.isEmpty()) {
        // The admin route needs the account name to know whom to change, so it is added to each
        // row here.
        change.insert(u"account"_s, u"erin"_s);
        QCOMPARE(admin(*m_harness, QStringLiteral("user"), change).code(), 0);
    }
    const QJsonObject status
        = m_harness->call(QStringLiteral("membership"), {{u"action"_s, u"status"_s}}, m_token);
    // The default is the opposite of the expected value, so a missing is_member field fails in
    // every row.
    QCOMPARE(status.value(u"is_member"_s).toBool(!member), member);
    QCOMPARE(status.value(u"growth"_s).toObject().value(u"level_name"_s).toString(), level);
    QCOMPARE(status.value(u"growth"_s).toObject().value(u"quota"_s).toInteger(), quota);
}

void TestDevServerAccount::checkInOnceADay()
{
    QJsonObject info
        = m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token);
    // The whole object is compared, so any extra or missing field on a fresh account fails; the
    // first day offers between 5 and 15 points.
    QCOMPARE(info,
        object(R"({"points":0,"streak":0,"checked_today":false,"today_min":5,"today_max":15})"));

    // post returns the whole answer rather than its data, so the envelope code and message can be
    // checked.
    const HttpAnswer first
        = m_harness->post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, m_token);
    QCOMPARE(first.code(), 0);
    info = m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token);
    QCOMPARE(info.value(u"checked_today"_s).toBool(), true);
    QCOMPARE(info.value(u"streak"_s).toInteger(), 1);
    const qint64 points = info.value(u"points"_s).toInteger();
    // The award is random within today_min..today_max, so only the range is checked.
    QVERIFY(points >= 5 && points <= 15);

    const HttpAnswer second
        = m_harness->post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, m_token);
    // A second check-in on the same day is refused with code 409 and the server's message, and the
    // stored points stay as they were.
    QCOMPARE(second.code(), 409);
    QCOMPARE(second.msg(), QStringLiteral("今天已经签到过了"));
    QCOMPARE(m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token)
                 .value(u"points"_s)
                 .toInteger(),
        points);
}

// Days are counted at UTC+8. From 23:59, 120 s later is 00:01 the next day and 86,000 s later is
// 23:52:20 the next day, so both keep the streak and give 2 with a minimum of 6. 90,000 s later is
// 00:59 two days on, so a day is missed and the streak restarts at 1 with the base minimum of 5.
void TestDevServerAccount::streak_data()
{
    QTest::addColumn<qint64>("secondsLater"); // after a check-in at 23:59 Beijing time
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<qint64>("min");

    QTest::newRow("just after midnight") << qint64(120) << qint64(2) << qint64(6);
    QTest::newRow("next evening") << qint64(86'000) << qint64(2) << qint64(6);
    QTest::newRow("a day skipped") << qint64(86'400 + 3'600) << qint64(1) << qint64(5);
}

void TestDevServerAccount::streak()
{
    QFETCH(qint64, secondsLater);
    QFETCH(qint64, streak);
    QFETCH(qint64, min);

    // Pins the clock one minute before midnight at UTC+8, so even a 120 s step crosses the day
    // boundary.
    m_harness->clock().set(QDateTime(QDate(2026, 5, 7), QTime(23, 59), QTimeZone(8 * 3600)));
    QCOMPARE(
        m_harness->post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, m_token).code(),
        0);
    // Points after the first check-in, so the second award can be measured as a difference.
    const qint64 before
        = m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token)
              .value(u"points"_s)
              .toInteger();
    m_harness->clock().advanceSeconds(secondsLater);

    const QJsonObject info
        = m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token);
    // Default true so a missing field also fails; the new day must not count as checked yet.
    QCOMPARE(info.value(u"checked_today"_s).toBool(true), false);
    QCOMPARE(info.value(u"today_min"_s).toInteger(), min);
    // In every row the offered range is ten points wide above today_min.
    QCOMPARE(info.value(u"today_max"_s).toInteger(), min + 10);
    QCOMPARE(
        m_harness->post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, m_token).code(),
        0);
    const QJsonObject after
        = m_harness->call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, m_token);
    QCOMPARE(after.value(u"streak"_s).toInteger(), streak);
    const qint64 earned = after.value(u"points"_s).toInteger() - before;
    QVERIFY(earned >= min && earned <= min + 10);
}

void TestDevServerAccount::miniProgramLink()
{
    // Each call asks for a fresh link to the same page with an empty query.
    const auto link = [this] {
        return m_harness
            ->call(QStringLiteral("desktop"),
                {{u"action"_s, u"mp_scheme"_s}, {u"page"_s, u"pages/member/index"_s},
                    {u"query"_s, u""_s}},
                m_token)
            .value(u"url"_s)
            .toString();
    };
    const QString first = link();
    const QString second = link();
    QVERIFY(first.startsWith(QStringLiteral("weixin://dl/business/?t=")));
    // The prefix is 24 characters, so a length over 28 means at least five characters follow it.
    QVERIFY(first.size() > 28);
    // Two requests for the same page yield different links, so each request gets its own value
    // after the prefix.
    QVERIFY(first != second);
    QVERIFY(QUrl(first).isValid());
}

void TestDevServerAccount::deliveriesFollowTheProfile()
{
    // Now 10:00; due at 10:30 over every channel, for a user with none set up.
    const QString todo = create(*m_harness, m_token,
        R"({"type":"todo","title":"开会","config":{"date":"2026-05-07"},"advance":{"days":0,"time":"10:30"},"notification":["wechat","email","sms","voice"]})");
    QVERIFY(!todo.isEmpty());
    // At 10:00 the 10:30 reminder is not due yet.
    QCOMPARE(m_harness->server().runDeliveries(), 0);
    // At 10:29 the reminder is still a minute early.
    m_harness->clock().advanceSeconds(29 * 60);
    QCOMPARE(m_harness->server().runDeliveries(), 0);
    m_harness->clock().advanceSeconds(2 * 60);
    // At 10:31 it is past due and goes out once; the run right after sends nothing, so a delivered
    // occurrence is not sent again.
    QCOMPARE(m_harness->server().runDeliveries(), 1);
    QCOMPARE(m_harness->server().runDeliveries(), 0);

    QJsonArray list = logs(*m_harness, m_token).value(u"list"_s).toArray();
    QCOMPARE(list.size(), 1);
    QJsonObject entry = list.first().toObject();
    QCOMPARE(entry.value(u"reminder_title"_s).toString(), QStringLiteral("开会"));
    QCOMPARE(entry.value(u"channels"_s).toArray(),
        (QJsonArray {u"wechat"_s, u"email"_s, u"sms"_s, u"voice"_s}));
    // sent_at is the clock time in UTC: 10:31 at UTC+8 is 02:31Z.
    QCOMPARE(entry.value(u"sent_at"_s).toString(), QStringLiteral("2026-05-07T02:31:00Z"));
    // With no openid, email or phone on the account, every channel fails; the default true on
    // toBool makes a missing field fail as well.
    QCOMPARE(entry.value(u"all_success"_s).toBool(true), false);
    for (const QString &channel : {u"wechat"_s, u"email"_s, u"sms"_s, u"voice"_s})
        QCOMPARE(entry.value(u"results"_s)
                     .toObject()
                     .value(channel)
                     .toObject()
                     .value(u"success"_s)
                     .toBool(true),
            false);
    // Each log entry carries its own non-empty id.
    QVERIFY(!entry.value(u"_id"_s).toString().isEmpty());

    // WeChat and e-mail set up, not a member: SMS and calls still fail.
    QCOMPARE(
        admin(*m_harness, QStringLiteral("user"),
            object(
                R"({"account":"erin","mp_openid":"oE1","mp_follow_status":"following","email":"e@example.com","phone":"13800000000"})"))
            .code(),
        0);
    // The clock moves from 10:31 to 10:41, past this reminder's 10:40 time, so only it fires; the
    // to-do's occurrence was already delivered.
    create(*m_harness, m_token,
        R"({"type":"weekly","title":"每天站会","config":{"mode":"all"},"advance":{"days":0,"time":"10:40"},"notification":["wechat","email","sms"]})");
    m_harness->clock().advanceSeconds(10 * 60);
    QCOMPARE(m_harness->server().runDeliveries(), 1);
    // list.first() is the newest entry, here the weekly reminder's.
    entry = logs(*m_harness, m_token).value(u"list"_s).toArray().first().toObject();
    QCOMPARE(entry.value(u"reminder_title"_s).toString(), QStringLiteral("每天站会"));
    const QJsonObject results = entry.value(u"results"_s).toObject();
    QCOMPARE(results.value(u"wechat"_s).toObject().value(u"success"_s).toBool(), true);
    QCOMPARE(results.value(u"email"_s).toObject().value(u"success"_s).toBool(), true);
    // SMS still fails without membership even with a phone number set, while WeChat and e-mail now
    // succeed.
    QCOMPARE(results.value(u"sms"_s).toObject().value(u"success"_s).toBool(true), false);
    QCOMPARE(entry.value(u"all_success"_s).toBool(true), false);

    // A member with a phone: everything goes through. Tomorrow the daily one fires again; the
    // one-shot to-do does not.
    QCOMPARE(
        admin(*m_harness, QStringLiteral("user"), object(R"({"account":"erin","is_member":true})"))
            .code(),
        0);
    // 24 hours after 10:41 it is 10:41 again, past the weekly 10:40 time, so exactly one delivery
    // results, and with membership set every channel succeeds.
    m_harness->clock().advanceSeconds(24 * 3600);
    QCOMPARE(m_harness->server().runDeliveries(), 1);
    entry = logs(*m_harness, m_token).value(u"list"_s).toArray().first().toObject();
    QCOMPARE(entry.value(u"reminder_title"_s).toString(), QStringLiteral("每天站会"));
    QCOMPARE(entry.value(u"all_success"_s).toBool(), true);
    // Three entries in all: the to-do once and the weekly reminder twice.
    QCOMPARE(logs(*m_harness, m_token).value(u"list"_s).toArray().size(), 3);

    // Completed reminders are not delivered.
    QCOMPARE(m_harness
                 ->post(QStringLiteral("reminder-crud"),
                     {{u"action"_s, u"delete"_s}, {u"id"_s, todo}}, m_token)
                 .code(),
        0);
    // This to-do is set for 11:00 on the day the clock now shows, so the one-hour step below
    // passes its time.
    const QString done = create(*m_harness, m_token,
        R"({"type":"todo","title":"已完成的","config":{"date":"2026-05-08"},"advance":{"days":0,"time":"11:00"}})");
    QCOMPARE(m_harness
                 ->post(QStringLiteral("reminder-crud"),
                     {{u"action"_s, u"update"_s}, {u"id"_s, done},
                         {u"data"_s, object(R"({"status":"completed"})")}},
                     m_token)
                 .code(),
        0);
    m_harness->clock().advanceSeconds(3600);
    // At 11:41 the completed to-do is skipped and the weekly reminder has already gone out that
    // day, so the run delivers nothing.
    QCOMPARE(m_harness->server().runDeliveries(), 0);
}

void TestDevServerAccount::deliveryOncePerOccurrence()
{
    // Due on Sunday the 10th, noticed two days ahead: one delivery on Friday, none on Sunday.
    create(*m_harness, m_token,
        R"({"type":"todo","title":"还书","config":{"date":"2026-05-10"},"advance":{"days":2,"time":"09:00"}})");
    // 96 hourly steps from 10:00 cover the 09:00 time two days before the due date, the due date
    // itself and the day after.
    int delivered = 0;
    for (int hour = 0; hour < 24 * 4; ++hour) {
        m_harness->clock().advanceSeconds(3600);
        delivered += m_harness->server().runDeliveries();
    }
    QCOMPARE(delivered, 1);
    const QJsonObject entry
        = logs(*m_harness, m_token).value(u"list"_s).toArray().first().toObject();
    // 01:00Z is exactly 09:00 at UTC+8; the hourly step lands on that minute, so a run at the
    // exact time counts it as due.
    QCOMPARE(entry.value(u"sent_at"_s).toString(), QStringLiteral("2026-05-08T01:00:00Z"));

    // A health reminder fires at each of its times.
    create(*m_harness, m_token,
        R"({"type":"health","title":"喝水","config":{"intervals":["09:00","15:00"]}})");
    delivered = 0;
    // The next 24 hourly steps land on 09:00 and 15:00 once each, one delivery for each time.
    for (int hour = 0; hour < 24; ++hour) {
        m_harness->clock().advanceSeconds(3600);
        delivered += m_harness->server().runDeliveries();
    }
    QCOMPARE(delivered, 2);
}

void TestDevServerAccount::logPages()
{
    // Membership is set first, which raises the quota to 9999 as the membership rows show, before
    // 25 reminders are created.
    QCOMPARE(
        admin(*m_harness, QStringLiteral("user"), object(R"({"account":"erin","is_member":true})"))
            .code(),
        0);
    for (int i = 0; i < 25; ++i) {
        QVERIFY(!create(*m_harness, m_token,
            R"({"type":"todo","title":"批量","config":{"date":"2026-05-07"},"advance":{"days":0,"time":"11:00"}})")
                     .isEmpty());
    }
    m_harness->clock().advanceSeconds(3600);
    // All 25 share the 11:00 time, so the run one hour after 10:00 delivers each once.
    QCOMPARE(m_harness->server().runDeliveries(), 25);
    const QJsonObject first = logs(*m_harness, m_token, 1);
    const QJsonObject second = logs(*m_harness, m_token, 2);
    // Pages hold 20 entries, so 25 split into 20 with hasMore true and 5 with hasMore false.
    QCOMPARE(first.value(u"list"_s).toArray().size(), 20);
    QCOMPARE(first.value(u"hasMore"_s).toBool(), true);
    QCOMPARE(second.value(u"list"_s).toArray().size(), 5);
    QCOMPARE(second.value(u"hasMore"_s).toBool(true), false);
    QSet<QString> ids;
    for (const QJsonObject &page : {first, second}) {
        for (const QJsonValue &entry : page.value(u"list"_s).toArray())
            ids.insert(entry.toObject().value(u"_id"_s).toString());
    }
    // 25 distinct ids across both pages show that no entry is repeated or dropped between pages.
    QCOMPARE(ids.size(), 25);
    // Another user sees none of them.
    const QString other = m_harness->login(QStringLiteral("frank"));
    QCOMPARE(logs(*m_harness, other).value(u"list"_s).toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestDevServerAccount)
#include "tst_devserver_account.moc"
