/*
 * Checks how each account record sent by the service decodes from JSON through its T::fromJson,
 * and the helpers computed from decoded records. Two decoding styles are covered. Strict records
 * (DesktopSession, PollResult, Holiday) fail on a missing or mistyped required field, and
 * DesktopSession and Holiday report that field's key as the error path. Lenient records leave
 * mistyped or absent fields at their defaults but still refuse any value that is not a JSON
 * object. Lists inside records decode all or nothing: one bad entry empties the list while the
 * record itself still decodes. Each *_data slot fills a table that its same-named test fetches row
 * by row.
 */
#include "JsonText.h"

#include "service/AccountRecords.h"

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

// The slots are declared here and defined below. QTest runs each data slot before its namesake,
// once per row.
class TestAccountRecords final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopSession_data();
    void desktopSession();
    void pollStatusRawValues_data();
    void pollStatusRawValues();
    void pollResult_data();
    void pollResult();
    void userInfo_data();
    void userInfo();
    void wechatReady_data();
    void wechatReady();
    void membership_data();
    void membership();
    void checkinInfo_data();
    void checkinInfo();
    void reminderStats_data();
    void reminderStats();
    void lenientRecordsRejectNonObjects_data();
    void lenientRecordsRejectNonObjects();
    void holiday_data();
    void holiday();
    void holidayList_data();
    void holidayList();
    void channelResult_data();
    void channelResult();
    void sendLog_data();
    void sendLog();
    void sendLogWithoutIdGetsAFreshOne();
    void allSuccess_data();
    void allSuccess();
    void failedChannels_data();
    void failedChannels();
    void sentAtBeijing_data();
    void sentAtBeijing();
    void sendLogPage_data();
    void sendLogPage();
};

// Every test turns its text into a QJsonValue through this one wrapper.
static QJsonValue parse(const QByteArray &text)
{
    return tokala::test::parseJson(text);
}

// Decodes the JSON text as T, failing the test when it does not decode.
#define DECODE(T, name, text)                                                                      \
    const json::Decoded<T> name = T::fromJson(parse(text));                                        \
    if (!name)                                                                                     \
        QFAIL(qPrintable(name.error().description()));

void TestAccountRecords::desktopSession_data()
{
    QTest::addColumn<QByteArray>("json");
    // A null failingKey means the row must decode. Otherwise the decode must fail with an error
    // whose path equals this key.
    QTest::addColumn<QString>("failingKey"); // null: decodes

    QTest::newRow("complete") << QByteArray(
        R"({"ticket":"t1","poll_secret":"s1","expires_in":300,"qrcode":"data:png"})")
                              << QString();
    QTest::newRow("no ticket") << QByteArray(
        R"({"poll_secret":"s1","expires_in":300,"qrcode":"q"})")
                               << u"ticket"_s;
    QTest::newRow("no poll_secret")
        << QByteArray(R"({"ticket":"t1","expires_in":300,"qrcode":"q"})") << u"poll_secret"_s;
    QTest::newRow("no expires_in")
        << QByteArray(R"({"ticket":"t1","poll_secret":"s1","qrcode":"q"})") << u"expires_in"_s;
    QTest::newRow("no qrcode") << QByteArray(
        R"({"ticket":"t1","poll_secret":"s1","expires_in":300})")
                               << u"qrcode"_s;
    // A null required string fails on its key just as a missing one does.
    QTest::newRow("null ticket") << QByteArray(
        R"({"ticket":null,"poll_secret":"s1","expires_in":300,"qrcode":"q"})")
                                 << u"ticket"_s;
    // No coercion happens: the string "300" is rejected rather than read as the number 300.
    QTest::newRow("expires_in as a string")
        << QByteArray(R"({"ticket":"t1","poll_secret":"s1","expires_in":"300","qrcode":"q"})")
        << u"expires_in"_s;
    // expires_in must be a whole number, so 1.5 fails on that key.
    QTest::newRow("fractional expires_in")
        << QByteArray(R"({"ticket":"t1","poll_secret":"s1","expires_in":1.5,"qrcode":"q"})")
        << u"expires_in"_s;
    // An empty but non-null key means failure is expected, with an empty error path, because the
    // value is not an object and no key is involved.
    QTest::newRow("not an object") << QByteArray(R"(["t1","s1",300,"q"])") << u""_s;
}

void TestAccountRecords::desktopSession()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);

    const json::Decoded<DesktopSession> session = DesktopSession::fromJson(parse(json));
    // isNull rather than isEmpty, so the not-an-object row, whose key is empty, still takes the
    // failure branch.
    if (!failingKey.isNull()) {
        QVERIFY(!session.hasValue());
        QCOMPARE(session.error().path, failingKey);
        return;
    }
    QVERIFY(session.hasValue());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(*session, (DesktopSession {u"t1"_s, u"s1"_s, 300, u"data:png"_s}));
}

void TestAccountRecords::pollStatusRawValues_data()
{
    QTest::addColumn<PollStatus>("status");
    QTest::addColumn<QString>("raw");
    QTest::newRow("pending") << PollStatus::pending << u"pending"_s;
    QTest::newRow("ok") << PollStatus::ok << u"ok"_s;
    QTest::newRow("rejected") << PollStatus::rejected << u"rejected"_s;
    QTest::newRow("expired") << PollStatus::expired << u"expired"_s;
    QTest::newRow("invalid") << PollStatus::invalid << u"invalid"_s;
}

void TestAccountRecords::pollStatusRawValues()
{
    QFETCH(PollStatus, status);
    QFETCH(QString, raw);
    QCOMPARE(rawValue(status), raw);
    // The mapping runs both ways for all five statuses.
    QCOMPARE(pollStatusFromRawValue(raw), status);
    // Raw values match case-sensitively: the upper-cased spelling maps to no status.
    QCOMPARE(pollStatusFromRawValue(raw.toUpper()), std::nullopt);
}

void TestAccountRecords::pollResult_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<PollResult>("expected");

    // Token and device id are optional. When absent they stay empty, and only the status is
    // required.
    QTest::newRow("pending only") << QByteArray(R"({"status":"pending"})") << true
                                  << PollResult {PollStatus::pending, {}, {}};
    QTest::newRow("ok with token and device")
        << QByteArray(R"({"status":"ok","token":"tok","device_id":"dev"})") << true
        << PollResult {PollStatus::ok, u"tok"_s, u"dev"_s};
    // A null token counts as absent and still decodes. A numeric token, two rows below, fails the
    // whole record.
    QTest::newRow("null token") << QByteArray(R"({"status":"expired","token":null})") << true
                                << PollResult {PollStatus::expired, {}, {}};
    // A status outside the five raw values fails decoding rather than mapping to some fallback
    // status.
    QTest::newRow("status outside the five")
        << QByteArray(R"({"status":"done"})") << false << PollResult {};
    QTest::newRow("status of another case")
        << QByteArray(R"({"status":"OK"})") << false << PollResult {};
    QTest::newRow("no status") << QByteArray(R"({"token":"tok"})") << false << PollResult {};
    QTest::newRow("numeric status") << QByteArray(R"({"status":1})") << false << PollResult {};
    QTest::newRow("numeric token")
        << QByteArray(R"({"status":"ok","token":5})") << false << PollResult {};
    QTest::newRow("numeric device_id")
        << QByteArray(R"({"status":"ok","device_id":false})") << false << PollResult {};
}

void TestAccountRecords::pollResult()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(PollResult, expected);

    const json::Decoded<PollResult> result = PollResult::fromJson(parse(json));
    QCOMPARE(result.hasValue(), decodes);
    if (decodes)
        QCOMPARE(*result, expected);
}

void TestAccountRecords::userInfo_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<UserInfo>("expected");

    // Every UserInfo field is optional, so an empty object gives a default-constructed record.
    QTest::newRow("empty") << QByteArray("{}") << UserInfo {};
    QTest::newRow("every field") << QByteArray(
        R"({"register_time":"2025-01-02 03:04:05","mp_openid":"o1",
                          "mp_follow_status":"following","email":"a@b.c","phone":"138"})")
                                 << UserInfo {u"2025-01-02 03:04:05"_s, u"o1"_s, u"following"_s,
                                        u"a@b.c"_s, u"138"_s};
    // Lenient decoding: each mistyped field is left empty on its own, and the correct phone field
    // is still read.
    QTest::newRow("mistyped fields are absent")
        << QByteArray(R"({"register_time":1700000000,"mp_openid":null,"mp_follow_status":true,
                          "email":["a@b.c"],"phone":"138"})")
        << UserInfo {{}, {}, {}, {}, u"138"_s};
}

void TestAccountRecords::userInfo()
{
    QFETCH(QByteArray, json);
    QFETCH(UserInfo, expected);

    DECODE(UserInfo, info, json);
    QCOMPARE(*info, expected);
}

void TestAccountRecords::wechatReady_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ready");

    QTest::newRow("id and following")
        << QByteArray(R"({"mp_openid":"o1","mp_follow_status":"following"})") << true;
    // wechatReady needs a non-empty mp_openid and mp_follow_status exactly equal to "following".
    // An empty id, a missing value, another status or another letter case all give false.
    QTest::newRow("empty id") << QByteArray(R"({"mp_openid":"","mp_follow_status":"following"})")
                              << false;
    QTest::newRow("no id") << QByteArray(R"({"mp_follow_status":"following"})") << false;
    QTest::newRow("not following")
        << QByteArray(R"({"mp_openid":"o1","mp_follow_status":"unfollowed"})") << false;
    QTest::newRow("no follow status") << QByteArray(R"({"mp_openid":"o1"})") << false;
    QTest::newRow("follow status of another case")
        << QByteArray(R"({"mp_openid":"o1","mp_follow_status":"Following"})") << false;
}

void TestAccountRecords::wechatReady()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ready);

    DECODE(UserInfo, info, json);
    QCOMPARE(info->wechatReady(), ready);
}

void TestAccountRecords::membership_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<MembershipStatus>("expected");

    QTest::newRow("empty") << QByteArray("{}") << MembershipStatus {};
    QTest::newRow("member with growth")
        << QByteArray(R"({"is_member":true,"growth":{"level_name":"黄金","quota":50}})")
        << MembershipStatus {Growth {u"黄金"_s, 50}, true};
    // A growth object that is present but empty gives an engaged default Growth. This differs from
    // no growth at all, and is_member defaults to false.
    QTest::newRow("empty growth object")
        << QByteArray(R"({"growth":{}})") << MembershipStatus {Growth {}, false};
    // Inside growth, a numeric level_name and a string quota are dropped, leaving a default Growth
    // rather than failing.
    QTest::newRow("growth with mistyped fields")
        << QByteArray(R"({"growth":{"level_name":3,"quota":"50"}})")
        << MembershipStatus {Growth {}, false};
    // A growth that is not an object leaves growth absent entirely. is_member given as 1 is not a
    // boolean, so it stays false.
    QTest::newRow("growth not an object")
        << QByteArray(R"({"growth":"黄金","is_member":1})") << MembershipStatus {};
}

void TestAccountRecords::membership()
{
    QFETCH(QByteArray, json);
    QFETCH(MembershipStatus, expected);

    DECODE(MembershipStatus, status, json);
    QCOMPARE(*status, expected);
}

void TestAccountRecords::checkinInfo_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<CheckinInfo>("expected");

    QTest::newRow("empty") << QByteArray("{}") << CheckinInfo {};
    QTest::newRow("every field") << QByteArray(
        R"({"points":120,"streak":7,"checked_today":true,"today_min":1,
                          "today_max":10})")
                                 << CheckinInfo {120, 7, true, 1, 10};
    // 7.5 is not a whole number, 1 is not a boolean and null is no number. Only today_max
    // survives, giving {0, 0, false, 0, 10}.
    QTest::newRow("mistyped fields take defaults") << QByteArray(
        R"({"points":"120","streak":7.5,"checked_today":1,"today_min":null,
                          "today_max":10})") << CheckinInfo {0, 0, false, 0, 10};
}

void TestAccountRecords::checkinInfo()
{
    QFETCH(QByteArray, json);
    QFETCH(CheckinInfo, expected);

    DECODE(CheckinInfo, info, json);
    QCOMPARE(*info, expected);
}

void TestAccountRecords::reminderStats_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ReminderStats>("expected");

    QTest::newRow("empty") << QByteArray("{}") << ReminderStats {};
    QTest::newRow("every field") << QByteArray(R"({"total":9,"active":6,"completed":3})")
                                 << ReminderStats {9, 6, 3};
    // Only active, which is a proper integer, is kept. The string total and the boolean completed
    // fall back to 0.
    QTest::newRow("mistyped fields take defaults")
        << QByteArray(R"({"total":"9","active":6,"completed":false})") << ReminderStats {0, 6, 0};
}

void TestAccountRecords::reminderStats()
{
    QFETCH(QByteArray, json);
    QFETCH(ReminderStats, expected);

    DECODE(ReminderStats, stats, json);
    QCOMPARE(*stats, expected);
}

// Four non-object JSON values, each of which every lenient record must refuse.
void TestAccountRecords::lenientRecordsRejectNonObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("string") << QByteArray(R"("x")");
    QTest::newRow("number") << QByteArray("1");
}

void TestAccountRecords::lenientRecordsRejectNonObjects()
{
    QFETCH(QByteArray, json);
    const QJsonValue value = parse(json);

    // Lenient about fields, strict about shape: each of these records fails on a value that is not
    // an object.
    QVERIFY(!UserInfo::fromJson(value).hasValue());
    QVERIFY(!Growth::fromJson(value).hasValue());
    QVERIFY(!MembershipStatus::fromJson(value).hasValue());
    QVERIFY(!CheckinInfo::fromJson(value).hasValue());
    QVERIFY(!ReminderStats::fromJson(value).hasValue());
    QVERIFY(!HolidayList::fromJson(value).hasValue());
    QVERIFY(!SendLog::fromJson(value).hasValue());
    QVERIFY(!SendLogPage::fromJson(value).hasValue());
}

void TestAccountRecords::holiday_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey"); // null: decodes

    QTest::newRow("complete") << QByteArray(
        R"({"date":"2026-10-01","name":"国庆节","type":"holiday"})")
                              << QString();
    QTest::newRow("no type") << QByteArray(R"({"date":"2026-10-01","name":"国庆节"})") << u"type"_s;
    QTest::newRow("no name") << QByteArray(R"({"date":"2026-10-01","type":"holiday"})")
                             << u"name"_s;
    QTest::newRow("numeric date") << QByteArray(
        R"({"date":20261001,"name":"国庆节","type":"holiday"})")
                                  << u"date"_s;
    QTest::newRow("null type") << QByteArray(R"({"date":"2026-10-01","name":"国庆节","type":null})")
                               << u"type"_s;
}

void TestAccountRecords::holiday()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);

    const json::Decoded<Holiday> holiday = Holiday::fromJson(parse(json));
    if (!failingKey.isNull()) {
        QVERIFY(!holiday.hasValue());
        QCOMPARE(holiday.error().path, failingKey);
        return;
    }
    QVERIFY(holiday.hasValue());
    QCOMPARE(*holiday, (Holiday {u"2026-10-01"_s, u"国庆节"_s, u"holiday"_s}));
    // identity joins type, name and date with colons, in that order.
    QCOMPARE(holiday->identity(), u"holiday:国庆节:2026-10-01"_s);
}

void TestAccountRecords::holidayList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("identities");

    // The two entries share a name but differ in type and date, so their identities differ.
    QTest::newRow("two days") << QByteArray(
        R"({"list":[{"date":"2026-10-01","name":"国庆节","type":"holiday"},
                                  {"date":"2026-09-27","name":"国庆节","type":"workday"}]})")
                              << QStringList {u"holiday:国庆节:2026-10-01"_s,
                                     u"workday:国庆节:2026-09-27"_s};
    // One entry lacking its required type empties the whole list, yet the HolidayList itself
    // decodes, since DECODE would fail the test otherwise.
    QTest::newRow("one day without type empties the list")
        << QByteArray(R"({"list":[{"date":"2026-10-01","name":"国庆节","type":"holiday"},
                                  {"date":"2026-10-02","name":"国庆节"}]})")
        << QStringList {};
    QTest::newRow("no list") << QByteArray("{}") << QStringList {};
    // A list that is missing or is not an array also yields an empty list.
    QTest::newRow("list not an array") << QByteArray(R"({"list":"2026-10-01"})") << QStringList {};
}

void TestAccountRecords::holidayList()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, identities);

    DECODE(HolidayList, holidays, json);
    QStringList decoded;
    for (const Holiday &holiday : holidays->list)
        decoded.append(holiday.identity());
    QCOMPARE(decoded, identities);
}

void TestAccountRecords::channelResult_data()
{
    QTest::addColumn<QByteArray>("json");
    // A channel's outcome comes from either a bare boolean or an object with a boolean success.
    // Anything else leaves the outcome empty, and decoding still succeeds.
    QTest::addColumn<std::optional<bool>>("outcome");

    QTest::newRow("true") << QByteArray("true") << std::optional(true);
    QTest::newRow("false") << QByteArray("false") << std::optional(false);
    QTest::newRow("object, success true")
        << QByteArray(R"({"success":true,"msg":"x"})") << std::optional(true);
    QTest::newRow("object, success false")
        << QByteArray(R"({"success":false})") << std::optional(false);
    // An object lacking success, or holding success as a string, gives no outcome rather than
    // failure.
    QTest::newRow("object without success")
        << QByteArray(R"({"ok":true})") << std::optional<bool>();
    QTest::newRow("object, success as a string")
        << QByteArray(R"({"success":"true"})") << std::optional<bool>();
    QTest::newRow("string") << QByteArray(R"("sent")") << std::optional<bool>();
    QTest::newRow("number") << QByteArray("1") << std::optional<bool>();
    QTest::newRow("null") << QByteArray("null") << std::optional<bool>();
    QTest::newRow("array") << QByteArray("[true]") << std::optional<bool>();
}

void TestAccountRecords::channelResult()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<bool>, outcome);

    DECODE(ChannelResult, result, json);
    QCOMPARE(result->success, outcome);
}

void TestAccountRecords::sendLog_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<SendLog>("expected");

    SendLog full;
    full.id = u"log1"_s;
    full.title = u"喝水"_s;
    // channels keeps all three names even though results below holds only two.
    full.channels = {u"wechat"_s, u"email"_s, u"sms"_s};
    full.sentAt = u"2026-05-07 00:30:00"_s;
    // results keeps only channels with an outcome. Both the bare-boolean and the object shapes
    // count, and the "sent" string for sms is dropped.
    full.results = {{u"wechat"_s, true}, {u"email"_s, false}};
    full.allSuccess = false;
    QTest::newRow("results in both shapes, one without an outcome") << QByteArray(
        R"({"_id":"log1","reminder_title":"喝水","channels":["wechat","email","sms"],
                          "sent_at":"2026-05-07 00:30:00",
                          "results":{"wechat":true,"email":{"success":false},"sms":"sent"},
                          "all_success":false})") << full;

    SendLog bare;
    bare.id = u"log2"_s;
    QTest::newRow("only _id") << QByteArray(R"({"_id":"log2"})") << bare;
    // One non-string in channels empties that list. An array for results, a numeric sent_at, a
    // null title and a string all_success each fall back to defaults, so only _id remains.
    QTest::newRow("mistyped fields take defaults")
        << QByteArray(R"({"_id":"log2","reminder_title":null,"channels":["wechat",1],
                          "sent_at":1700000000,"results":[true],"all_success":"true"})")
        << bare;
}

void TestAccountRecords::sendLog()
{
    QFETCH(QByteArray, json);
    QFETCH(SendLog, expected);

    DECODE(SendLog, log, json);
    QCOMPARE(*log, expected);
}

void TestAccountRecords::sendLogWithoutIdGetsAFreshOne()
{
    // The numeric _id is not taken as an id. Each decode then generates a new UUID, so the same
    // JSON decoded twice gives two different ids.
    const QJsonValue value = parse(R"({"reminder_title":"喝水","_id":7})");
    DECODE(SendLog, first, R"({"reminder_title":"喝水","_id":7})");
    const json::Decoded<SendLog> second = SendLog::fromJson(value);
    QVERIFY(second.hasValue());

    QVERIFY(!QUuid::fromString(first->id).isNull());
    QVERIFY(!QUuid::fromString(second->id).isNull());
    QVERIFY(first->id != second->id);
    // The rest of the record still decodes normally when the id is generated.
    QCOMPARE(first->title, u"喝水"_s);
}

void TestAccountRecords::allSuccess_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<bool>>("expected");

    // all_success accepts booleans and whole numbers. Any non-zero integer, including -2, reads as
    // true, while a fraction, a string or null gives no value.
    QTest::newRow("true") << QByteArray("true") << std::optional(true);
    QTest::newRow("false") << QByteArray("false") << std::optional(false);
    QTest::newRow("integer 0") << QByteArray("0") << std::optional(false);
    QTest::newRow("integer 1") << QByteArray("1") << std::optional(true);
    QTest::newRow("negative integer") << QByteArray("-2") << std::optional(true);
    QTest::newRow("fraction") << QByteArray("0.5") << std::optional<bool>();
    QTest::newRow("string") << QByteArray(R"("true")") << std::optional<bool>();
    QTest::newRow("null") << QByteArray("null") << std::optional<bool>();
}

void TestAccountRecords::allSuccess()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<bool>, expected);

    // The value under test is spliced into otherwise fixed JSON text.
    DECODE(SendLog, log, R"({"_id":"x","all_success":)" + value + "}");
    QCOMPARE(log->allSuccess, expected);

    // A missing all_success also gives no value, not false.
    DECODE(SendLog, missing, R"({"_id":"x"})");
    QCOMPARE(missing->allSuccess, std::nullopt);
}

void TestAccountRecords::failedChannels_data()
{
    QTest::addColumn<QByteArray>("results");
    QTest::addColumn<QStringList>("failed");

    // failedChannels returns only channels whose outcome is false, in either shape, sorted
    // ascending. Here wechat, voice and email are listed alphabetically, and sms is excluded.
    QTest::newRow("sorted ascending")
        << QByteArray(R"({"wechat":false,"voice":{"success":false},"sms":true,"email":false})")
        << QStringList {u"email"_s, u"voice"_s, u"wechat"_s};
    QTest::newRow("all delivered")
        << QByteArray(R"({"wechat":true,"email":{"success":true}})") << QStringList {};
    // A channel with no outcome (null or an empty object) is not counted as failed.
    QTest::newRow("no outcome is not a failure")
        << QByteArray(R"({"wechat":null,"email":{}})") << QStringList {};
}

void TestAccountRecords::failedChannels()
{
    QFETCH(QByteArray, results);
    QFETCH(QStringList, failed);

    DECODE(SendLog, log, R"({"_id":"x","results":)" + results + "}");
    QCOMPARE(log->failedChannels(), failed);
}

void TestAccountRecords::sentAtBeijing_data()
{
    QTest::addColumn<QString>("sentAt");
    QTest::addColumn<QString>("shown");

    // Plain UTC text is moved forward eight hours and shown as month-day hours:minutes. 00:30 UTC
    // becomes 08:30.
    QTest::newRow("UTC text") << u"2026-05-07 00:30:00"_s << u"05-07 08:30"_s;
    QTest::newRow("internet time with fraction")
        << u"2026-05-07T00:30:00.250Z"_s << u"05-07 08:30"_s;
    // The fraction is dropped, not rounded: 00:30:59.999999 still shows as 08:30.
    QTest::newRow("internet time with a long fraction")
        << u"2026-05-07T00:30:59.999999Z"_s << u"05-07 08:30"_s;
    QTest::newRow("internet time without fraction")
        << u"2026-05-07T00:30:00Z"_s << u"05-07 08:30"_s;
    QTest::newRow("internet time in Beijing") << u"2026-05-07T08:30:00+08:00"_s << u"05-07 08:30"_s;
    // The given offset is applied first. 20:30 at -04:00 is 00:30 UTC the next day, which shows as
    // 08:30 in Beijing.
    QTest::newRow("internet time west of UTC")
        << u"2026-05-06T20:30:00-04:00"_s << u"05-07 08:30"_s;
    QTest::newRow("lower-case designators") << u"2026-05-07t00:30:00z"_s << u"05-07 08:30"_s;
    // The eight-hour shift can cross into the next year: 16:00 UTC on the last day shows as 01-01
    // 00:00.
    QTest::newRow("new year in Beijing") << u"2026-12-31T16:00:00Z"_s << u"01-01 00:00"_s;
    QTest::newRow("UTC text across a day") << u"2026-05-06 23:59:00"_s << u"05-07 07:59"_s;

    // From here on the text is not parsed, and the fallback shows up to eleven characters starting
    // at the sixth, unchanged. For example, a zoneless internet time keeps its "T" and its UTC
    // clock.
    QTest::newRow("internet time without zone") << u"2026-05-07T00:30:00"_s << u"05-07T00:30"_s;
    // An offset of 24 hours is out of range, so the text falls back instead of being shifted.
    QTest::newRow("zone offset out of range") << u"2026-05-07T00:30:00+24:00"_s << u"05-07T00:30"_s;
    // A trailing newline stops both formats from parsing. The fallback's eleven characters happen
    // to end before the newline.
    QTest::newRow("UTC text with a trailing newline")
        << u"2026-05-07 00:30:00\n"_s << u"05-07 00:30"_s;
    QTest::newRow("internet time with a trailing newline")
        << u"2026-05-07T00:30:00Z\n"_s << u"05-07T00:30"_s;
    // A day that does not exist is not parsed, so the text is shown unshifted.
    QTest::newRow("not a real day") << u"2026-02-30 00:30:00"_s << u"02-30 00:30"_s;
    // Without seconds the text is exactly 16 characters and is not read as UTC text. It is shown
    // through the fallback, unshifted.
    QTest::newRow("no seconds, exactly 16") << u"2026-05-07 00:30"_s << u"05-07 00:30"_s;
    QTest::newRow("other text") << u"yesterday afternoon"_s << u"rday aftern"_s;
    // Six characters leave only the sixth, and five or fewer leave nothing.
    QTest::newRow("six characters") << u"abcdef"_s << u"f"_s;
    QTest::newRow("five characters") << u"abcde"_s << u""_s;
    QTest::newRow("empty") << u""_s << u""_s;
    // The cut counts whole code points, not UTF-16 units. Seven emoji leave the sixth and seventh.
    QTest::newRow("emoji counted whole") << u"😀😀😀😀😀😀😀"_s << u"😀😀"_s;
    // Counting by code point, the emoji is the sixth character, so it opens the eleven shown.
    QTest::newRow("emoji at the cut") << u"12345😀67890123456789"_s << u"😀6789012345"_s;
}

void TestAccountRecords::sentAtBeijing()
{
    QFETCH(QString, sentAt);
    QFETCH(QString, shown);

    SendLog log;
    log.sentAt = sentAt;
    QCOMPARE(log.sentAtBeijing(), shown);
}

void TestAccountRecords::sendLogPage_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("titles");

    // A log lacking reminder_title gets a fixed default title instead of an empty one.
    QTest::newRow("two logs") << QByteArray(
        R"({"list":[{"_id":"a","reminder_title":"喝水"},{"_id":"b"}]})")
                              << QStringList {u"喝水"_s, u"已删除的提醒"_s};
    // One entry that is not an object empties the list while the page still decodes.
    QTest::newRow("one entry not an object empties the list")
        << QByteArray(R"({"list":[{"_id":"a","reminder_title":"喝水"},"b"]})") << QStringList {};
    QTest::newRow("no list") << QByteArray(R"({"page":1})") << QStringList {};
}

void TestAccountRecords::sendLogPage()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, titles);

    DECODE(SendLogPage, page, json);
    QStringList decoded;
    for (const SendLog &log : page->list)
        decoded.append(log.title);
    QCOMPARE(decoded, titles);
}

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_accountrecords.moc"
