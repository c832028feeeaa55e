/*
 * Tests the reminder records. It covers ReminderType raw values, labels and recurrence, decoding
 * Reminder and ReminderConfig from the service's JSON, the config round trip through toJson, the
 * choice of due day, page decoding, and a fast envelope reader checked against Qt's. It also
 * covers the anniversary elapsed text under a mock clock. In these rows only a missing or
 * non-string _id, or a value that is not an object, makes Reminder::fromJson fail; any other field
 * that is null or of the wrong type just keeps its default. The toString overloads in namespace
 * tokala let QCOMPARE print both sides when two records differ.
 */
#include "JsonText.h"

#include "service/ReminderRecords.h"

#include "MockClock.h"

#include <QJsonDocument>
#include <QTest>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

namespace tokala {
// Readable output when two records differ.
char *toString(const ReminderConfig &config)
{
    // Renders one optional field: "-" when unset, a quoted string, true or false, a number, or a
    // bracketed list. The final branch expects a list of qint64, so every field reaching it must
    // be such a list.
    const auto text = [](const auto &field) -> QString {
        if (!field)
            return QStringLiteral("-");
        using T = std::decay_t<decltype(*field)>;
        if constexpr (std::is_same_v<T, QString>)
            return u'"' + *field + u'"';
        else if constexpr (std::is_same_v<T, bool>)
            return *field ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, qint64>)
            return QString::number(*field);
        else if constexpr (std::is_same_v<T, QStringList>)
            return u'[' + field->join(u',') + u']';
        else {
            QStringList numbers;
            for (const qint64 number : *field)
                numbers.append(QString::number(number));
            return u'[' + numbers.join(u',') + u']';
        }
    };
    // The fields always come out in the same order, so two printed configs line up field by field.
    const QStringList parts {
        text(config.date),
        text(config.targetDate),
        text(config.isLunar),
        text(config.month),
        text(config.day),
        text(config.lunarMonth),
        text(config.lunarDay),
        text(config.birthYear),
        text(config.anniversaryKind),
        text(config.months),
        text(config.days),
        text(config.mode),
        text(config.weekdays),
        text(config.intervalDays),
        text(config.startDate),
        text(config.intervals),
    };
    // QTest::toString allocates the returned buffer with new[]; QTest frees it after printing.
    return QTest::toString(u'{' + parts.join(QStringLiteral(", ")) + u'}');
}

char *toString(const Reminder &r)
{
    const QString type = r.type ? rawValue(*r.type) : QStringLiteral("-");
    // The seven strings fill %1 to %7. The two single-argument arg calls that follow then fill the
    // lowest remaining markers, %8 with advanceDays and %9 with the joined channels.
    const QString text
        = QStringLiteral("id=%1 title=%2 type=%3 status=%4 nextFireDate=%5 "
                         "nextDate=%6 time=%7 advanceDays=%8 notification=[%9] ")
              .arg(r.id, r.title, type, r.status, r.nextFireDate.value_or(QStringLiteral("-")),
                  r.nextDate.value_or(QStringLiteral("-")), r.time)
              .arg(r.advanceDays)
              .arg(r.notification.join(u','));
    // The buffer comes from QTest::toString, so it is copied into the QString first and then
    // released with delete[].
    char *config = toString(r.config);
    const QString all = text + QString::fromUtf8(config);
    delete[] config;
    return QTest::toString(all);
}
} // namespace tokala

class TestReminderRecords final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reminderType_data();
    void reminderType();
    void unknownRawValuesAreNoType_data();
    void unknownRawValuesAreNoType();
    void typesAreOfferedInOrder();
    void decodeReminder_data();
    void decodeReminder();
    void rejectReminder_data();
    void rejectReminder();
    void configIsLenientPerKey_data();
    void configIsLenientPerKey();
    // Reuses the lenient-config rows; configRoundTrips fetches only the expected column.
    void configRoundTrips_data() { configIsLenientPerKey_data(); }
    void configRoundTrips();
    void dueDay_data();
    void dueDay();
    void decodePage_data();
    void decodePage();
    void decodeLargePage();
    void fastReaderAgrees_data();
    void fastReaderAgrees();
    void anniversaryElapsed_data();
    void anniversaryElapsed();
    void anniversaryCountsToTheDeviceDay();
};

static QJsonValue parse(const QByteArray &text)
{
    return tokala::test::parseJson(text);
}

// A reminder with only the id set and every other field at its default. It is the expected value
// for rows whose other fields must fall back.
static Reminder withId(const QString &id)
{
    Reminder reminder;
    reminder.id = id;
    return reminder;
}

void TestReminderRecords::reminderType_data()
{
    QTest::addColumn<ReminderType>("type");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("recurring");

    QTest::newRow("todo") << ReminderType::todo << u"todo"_s << u"待办"_s << false;
    QTest::newRow("birthday") << ReminderType::birthday << u"birthday"_s << u"纪念日"_s << true;
    QTest::newRow("annual") << ReminderType::annual << u"annual"_s << u"周期"_s << true;
    QTest::newRow("weekly") << ReminderType::weekly << u"weekly"_s << u"星期"_s << true;
    QTest::newRow("countdown") << ReminderType::countdown << u"countdown"_s << u"倒计时"_s << false;
    QTest::newRow("health") << ReminderType::health << u"health"_s << u"健康"_s << true;
}

void TestReminderRecords::reminderType()
{
    QFETCH(ReminderType, type);
    QFETCH(QString, raw);
    QFETCH(QString, label);
    QFETCH(bool, recurring);

    QCOMPARE(rawValue(type), raw);
    QCOMPARE(reminderTypeFromRawValue(raw), type);
    QCOMPARE(tokala::label(type), label);
    QCOMPARE(isRecurring(type), recurring);
    QCOMPARE(ReminderValidation::needsFutureCheck(type), !recurring);
}

// The raw-value match is exact and case-sensitive, and a label is not accepted in place of a raw
// value.
void TestReminderRecords::unknownRawValuesAreNoType_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("empty") << u""_s;
    QTest::newRow("capitalised") << u"Todo"_s;
    QTest::newRow("trailing space") << u"todo "_s;
    QTest::newRow("a label") << u"待办"_s;
    QTest::newRow("another kind") << u"monthly"_s;
}

void TestReminderRecords::unknownRawValuesAreNoType()
{
    QFETCH(QString, raw);
    QCOMPARE(reminderTypeFromRawValue(raw), std::nullopt);
}

// allReminderTypes must give the six kinds in this order.
void TestReminderRecords::typesAreOfferedInOrder()
{
    QStringList raws;
    for (const ReminderType type : allReminderTypes)
        raws.append(rawValue(type));
    QCOMPARE(raws,
        QStringList(
            {u"todo"_s, u"birthday"_s, u"annual"_s, u"weekly"_s, u"countdown"_s, u"health"_s}));
}

void TestReminderRecords::decodeReminder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Reminder>("expected");

    QTest::newRow("only _id") << QByteArray(R"({"_id":"r1"})") << withId(u"r1"_s);

    // advance.time maps to time and advance.days to advanceDays. The snake-case date keys map to
    // nextFireDate and nextDate, and the unknown key is ignored.
    Reminder full = withId(u"r2"_s);
    full.title = u"交房租"_s;
    full.type = ReminderType::annual;
    full.status = u"completed"_s;
    full.nextFireDate = u"2026-06-01"_s;
    full.nextDate = u"2026-05-31"_s;
    full.time = u"20:15"_s;
    full.advanceDays = 1;
    full.notification = {u"email"_s, u"sms"_s};
    full.config.months = QList<qint64> {1, 6};
    full.config.days = QList<qint64> {1, 15};
    QTest::newRow("every field") << QByteArray(
        R"({"_id":"r2","title":"交房租","type":"annual","status":"completed",
                          "next_fire_date":"2026-06-01","next_date":"2026-05-31",
                          "advance":{"time":"20:15","days":1},"notification":["email","sms"],
                          "config":{"months":[1,6],"days":[1,15]},"unknown":true})")
                                 << full;

    // A type string outside the six kinds leaves type unset instead of failing the reminder.
    QTest::newRow("type outside the six kinds")
        << QByteArray(R"({"_id":"r3","type":"monthly"})") << withId(u"r3"_s);
    QTest::newRow("type of another JSON type")
        << QByteArray(R"({"_id":"r3","type":2})") << withId(u"r3"_s);

    Reminder daysOnly = withId(u"r4"_s);
    daysOnly.advanceDays = 2;
    QTest::newRow("advance with only days")
        << QByteArray(R"({"_id":"r4","advance":{"days":2}})") << daysOnly;

    Reminder timeOnly = withId(u"r5"_s);
    timeOnly.time = u"07:30"_s;
    // Inside advance each key is read on its own: days given as "2" is dropped while time is kept.
    QTest::newRow("advance with only time")
        << QByteArray(R"({"_id":"r5","advance":{"time":"07:30","days":"2"}})") << timeOnly;
    QTest::newRow("advance not an object")
        << QByteArray(R"({"_id":"r5","advance":"07:30"})") << withId(u"r5"_s);
    QTest::newRow("advance time of another JSON type")
        << QByteArray(R"({"_id":"r5","advance":{"time":730,"days":null}})") << withId(u"r5"_s);
    // 1.5 is not whole, so advanceDays keeps its default.
    QTest::newRow("fractional advance days")
        << QByteArray(R"({"_id":"r5","advance":{"days":1.5}})") << withId(u"r5"_s);

    QTest::newRow("null and mistyped fields take their defaults")
        << QByteArray(R"({"_id":"r6","title":null,"status":1,"next_fire_date":20260601,
                          "next_date":null,"notification":"wechat","config":null})")
        << withId(u"r6"_s);

    // An empty array gives an empty channel list. An array holding a non-string, as in the next
    // row, gives the default instead.
    Reminder noChannels = withId(u"r7"_s);
    noChannels.notification = {};
    QTest::newRow("empty notification stays empty")
        << QByteArray(R"({"_id":"r7","notification":[]})") << noChannels;
    QTest::newRow("notification with a non-string")
        << QByteArray(R"({"_id":"r7","notification":["email",3]})") << withId(u"r7"_s);
    // A config that is not an object leaves the whole config at its default.
    QTest::newRow("config not an object")
        << QByteArray(R"({"_id":"r8","config":[1,2]})") << withId(u"r8"_s);
}

void TestReminderRecords::decodeReminder()
{
    QFETCH(QByteArray, json);
    QFETCH(Reminder, expected);

    const json::Decoded<Reminder> decoded = Reminder::fromJson(parse(json));
    // On failure the test stops with the decoder's own description instead of a bare mismatch.
    if (!decoded)
        QFAIL(qPrintable(decoded.error().description()));
    QCOMPARE(*decoded, expected);
}

// The path names the failing key. It is empty when the value itself is not an object.
void TestReminderRecords::rejectReminder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");

    QTest::newRow("no _id") << QByteArray(R"({"title":"x"})") << u"_id"_s;
    QTest::newRow("numeric _id") << QByteArray(R"({"_id":12})") << u"_id"_s;
    QTest::newRow("null _id") << QByteArray(R"({"_id":null})") << u"_id"_s;
    QTest::newRow("array") << QByteArray(R"([{"_id":"r1"}])") << u""_s;
    QTest::newRow("string") << QByteArray(R"("r1")") << u""_s;
    QTest::newRow("null") << QByteArray("null") << u""_s;
}

void TestReminderRecords::rejectReminder()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);

    const json::Decoded<Reminder> decoded = Reminder::fromJson(parse(json));
    QVERIFY(!decoded.hasValue());
    QCOMPARE(decoded.error().path, path);
}

// Each config key is read on its own: a key of the wrong type stays unset while the others are
// kept. Arrays are all-or-nothing.
void TestReminderRecords::configIsLenientPerKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ReminderConfig>("expected");

    QTest::newRow("empty") << QByteArray("{}") << ReminderConfig {};

    ReminderConfig dayOnly;
    dayOnly.day = 5;
    QTest::newRow("month as a string, day as a number")
        << QByteArray(R"({"month":"5","day":5})") << dayOnly;

    ReminderConfig weekly;
    weekly.mode = u"custom"_s;
    // One string in weekdays drops the whole list, while mode is kept.
    QTest::newRow("weekdays mixing numbers and strings")
        << QByteArray(R"({"mode":"custom","weekdays":[1,"2",3]})") << weekly;

    ReminderConfig interval;
    interval.mode = u"interval"_s;
    interval.startDate = u"2026-05-01"_s;
    // interval_days 2.5 is not whole and is dropped; start_date is kept.
    QTest::newRow("fractional interval_days")
        << QByteArray(R"({"mode":"interval","interval_days":2.5,"start_date":"2026-05-01"})")
        << interval;

    ReminderConfig health;
    health.intervals = QStringList {u"08:00"_s, u"20:00"_s};
    QTest::newRow("intervals") << QByteArray(R"({"intervals":["08:00","20:00"]})") << health;
    QTest::newRow("intervals with a number")
        << QByteArray(R"({"intervals":["08:00",2000]})") << ReminderConfig {};

    ReminderConfig all;
    all.date = u"2026-05-07"_s;
    all.targetDate = u"2026-12-31"_s;
    all.isLunar = false;
    all.month = 3;
    all.day = 14;
    all.lunarMonth = 8;
    all.lunarDay = 15;
    all.birthYear = 1990;
    all.anniversaryKind = u"wedding"_s;
    // Empty arrays are kept as set but empty, which differs from unset.
    all.months = QList<qint64> {};
    all.days = QList<qint64> {31};
    all.mode = u"all"_s;
    all.weekdays = QList<qint64> {0, 1, 2, 3, 4, 5, 6};
    all.intervalDays = 3;
    all.startDate = u"2026-05-01"_s;
    all.intervals = QStringList {};
    QTest::newRow("every key") << QByteArray(
        R"({"date":"2026-05-07","target_date":"2026-12-31","is_lunar":false,
                          "month":3,"day":14,"lunar_month":8,"lunar_day":15,"birth_year":1990,
                          "anniversary_kind":"wedding","months":[],"days":[31],"mode":"all",
                          "weekdays":[0,1,2,3,4,5,6],"interval_days":3,
                          "start_date":"2026-05-01","intervals":[]})")
                               << all;
    // Every key has the wrong type, yet decoding still succeeds with an empty config.
    QTest::newRow("every key of another JSON type")
        << QByteArray(R"({"date":1,"target_date":true,"is_lunar":"false","month":null,
                          "day":"14","lunar_month":[8],"lunar_day":{},"birth_year":"1990",
                          "anniversary_kind":2,"months":{},"days":"31","mode":null,
                          "weekdays":7,"interval_days":"3","start_date":[],"intervals":"08:00"})")
        << ReminderConfig {};
}

void TestReminderRecords::configIsLenientPerKey()
{
    QFETCH(QByteArray, json);
    QFETCH(ReminderConfig, expected);

    // The config is wrapped in a minimal reminder, so it goes through Reminder::fromJson.
    const json::Decoded<Reminder> decoded
        = Reminder::fromJson(parse(R"({"_id":"r","config":)" + json + "}"));
    QVERIFY(decoded.hasValue());
    QCOMPARE(decoded->config, expected);
}

// What the offline copy, the snoozes' fingerprints and undo write is read back as it was, with
// only the keys that are set.
void TestReminderRecords::configRoundTrips()
{
    QFETCH(ReminderConfig, expected);

    const QJsonObject written = expected.toJson();
    const json::Decoded<ReminderConfig> read = ReminderConfig::fromJson(written);
    QVERIFY(read.hasValue());
    QCOMPARE(*read, expected);
    // An all-unset config must write an empty object, with no keys at all, not keys holding null.
    if (expected == ReminderConfig {})
        QVERIFY(written.isEmpty());
}

// When both keys are present, next_date is taken over next_fire_date. Either one alone is used,
// and with neither there is no due day.
void TestReminderRecords::dueDay_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // null: no due day

    QTest::newRow("both") << QByteArray(
        R"({"_id":"r","next_date":"2026-05-08","next_fire_date":"2026-05-09"})")
                          << u"2026-05-08"_s;
    QTest::newRow("next_fire_date only")
        << QByteArray(R"({"_id":"r","next_fire_date":"2026-05-09"})") << u"2026-05-09"_s;
    QTest::newRow("next_date only")
        << QByteArray(R"({"_id":"r","next_date":"2026-05-08"})") << u"2026-05-08"_s;
    QTest::newRow("neither") << QByteArray(R"({"_id":"r"})") << QString();
}

void TestReminderRecords::dueDay()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    const json::Decoded<Reminder> decoded = Reminder::fromJson(parse(json));
    QVERIFY(decoded.hasValue());
    const std::optional<DayKey> due = decoded->dueDay();
    QCOMPARE(due ? std::optional(due->text()) : std::nullopt,
        expected.isNull() ? std::nullopt : std::optional(expected));
}

// One element without _id empties the whole list, yet the page still decodes. hasMore is read only
// as a bool under that exact camel-case key, and otherwise it is false.
void TestReminderRecords::decodePage_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("hasMore");

    QTest::newRow("two reminders")
        << QByteArray(R"({"list":[{"_id":"a"},{"_id":"b"}],"hasMore":true})")
        << QStringList {u"a"_s, u"b"_s} << true;
    QTest::newRow("one reminder without _id empties the list")
        << QByteArray(R"({"list":[{"_id":"a"},{"title":"b"}],"hasMore":true})") << QStringList {}
        << true;
    QTest::newRow("list not an array")
        << QByteArray(R"({"list":{"_id":"a"},"hasMore":false})") << QStringList {} << false;
    QTest::newRow("empty object") << QByteArray("{}") << QStringList {} << false;
    QTest::newRow("snake-case has_more is not read")
        << QByteArray(R"({"list":[],"has_more":true})") << QStringList {} << false;
    QTest::newRow("hasMore as a string") << QByteArray(R"({"list":[{"_id":"a"}],"hasMore":"true"})")
                                         << QStringList {u"a"_s} << false;
}

void TestReminderRecords::decodePage()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, ids);
    QFETCH(bool, hasMore);

    const json::Decoded<ReminderPage> page = ReminderPage::fromJson(parse(json));
    QVERIFY(page.hasValue());
    QStringList decodedIds;
    for (const Reminder &reminder : page->list)
        decodedIds.append(reminder.id);
    QCOMPARE(decodedIds, ids);
    QCOMPARE(page->hasMore, hasMore);

    // A page that is not an object must fail. This is checked in every row.
    QVERIFY(!ReminderPage::fromJson(QJsonArray {}).hasValue());
}

// Ten thousand full elements. The last one is checked fully, which shows the whole list was
// decoded and nothing was cut.
void TestReminderRecords::decodeLargePage()
{
    QJsonArray list;
    for (int i = 0; i < 10000; ++i) {
        list.append(QJsonObject {{u"_id"_s, QString::number(i)}, {u"title"_s, u"喝水"_s},
            {u"type"_s, u"health"_s}, {u"next_fire_date"_s, u"2026-05-07"_s},
            {u"advance"_s, QJsonObject {{u"time"_s, u"10:00"_s}, {u"days"_s, 0}}},
            {u"notification"_s, QJsonArray {u"wechat"_s, u"email"_s}},
            {u"config"_s, QJsonObject {{u"intervals"_s, QJsonArray {u"10:00"_s, u"15:00"_s}}}}});
    }
    const QJsonValue value = QJsonObject {{u"list"_s, list}, {u"hasMore"_s, true}};

    const json::Decoded<ReminderPage> page = ReminderPage::fromJson(value);
    QVERIFY(page.hasValue());
    QCOMPARE(page->list.size(), 10000);
    QCOMPARE(page->list.last().id, u"9999"_s);
    QCOMPARE(page->list.last().type, ReminderType::health);
    QCOMPARE(page->list.last().config.intervals, QStringList({u"10:00"_s, u"15:00"_s}));
}

void TestReminderRecords::fastReaderAgrees_data()
{
    QTest::addColumn<QByteArray>("body");
    // When fast is false, FastEnvelopeDecoder declines with nullopt. In every row decodeEnvelope
    // must still agree with Qt's reader.
    QTest::addColumn<bool>("fast"); // whether the fast reader answers instead of leaving it to Qt

    // Covers non-ASCII text, the whole double 1.0, and the exponent 2e1 where integers are
    // expected.
    const QByteArray full
        = R"({"_id":"r1","title":"喝水 ☕","type":"health","status":"active",)"
          R"("next_date":"2026-05-07","next_fire_date":"2026-05-06",)"
          R"("advance":{"time":"08:30","days":1},"notification":["wechat","sms"],)"
          R"("config":{"date":"2026-05-07","is_lunar":true,"month":5,"day":7,)"
          R"("months":[1,12],"weekdays":[1.0,7],"intervals":["08:00"],)"
          R"("interval_days":2e1,"birth_year":1990}})";
    const auto page = [](const QByteArray &list) {
        return R"({"code":0,"msg":"ok","data":{"list":[)" + list + R"(],"hasMore":true}})";
    };
    QTest::newRow("every field") << page(full) << true;
    QTest::newRow("fields of other types")
        << page(R"({"_id":"r","title":7,"type":null,"advance":[],"notification":["a",1],)"
                R"("config":{"month":"5","day":1.5,"months":[1,"2"],"birth_year":1e30}})")
        << true;
    // With a repeated key the last value counts, and the fast reader must match Qt's reader on
    // that.
    QTest::newRow("a key twice: the last counts")
        << page(R"({"_id":"a","_id":"b","title":"x","title":"y"})") << true;
    // Covers the escaped underscore, an escaped NUL, and a surrogate pair that together form one
    // character.
    QTest::newRow("escapes and a NUL")
        << page(R"({"_id":"\u005fx","title":"a\"b\\c\u0000\ud83d\ude00"})") << true;
    // -9223372036854775808 is the smallest qint64, and 9223372036854775808 is one past the
    // largest. Both readers must reach the same fields.
    QTest::newRow("integers at the edges")
        << page(R"({"_id":"r","advance":{"days":-9223372036854775808},)"
                R"("config":{"month":9223372036854775807,"day":9223372036854775808}})")
        << true;
    QTest::newRow("no data") << QByteArray(R"({"code":401,"msg":"登录已失效"})") << true;
    QTest::newRow("null data and message")
        << QByteArray(R"({"code":0,"msg":null,"data":null})") << true;
    QTest::newRow("code as a whole double") << QByteArray(R"({"code":0.0,"data":null})") << true;
    // The rest is left to Qt's reader, which then decides.
    QTest::newRow("element without an id") << page(R"({"_id":"a"},{"title":"b"})") << false;
    QTest::newRow("element not an object") << page(R"({"_id":"a"},3)") << false;
    QTest::newRow("list not an array")
        << QByteArray(R"({"code":0,"data":{"list":{},"hasMore":true}})") << false;
    QTest::newRow("message not text") << QByteArray(R"({"code":0,"msg":5,"data":null})") << false;
    QTest::newRow("code missing") << QByteArray(R"({"data":null})") << false;
    QTest::newRow("code fractional") << QByteArray(R"({"code":0.5})") << false;
    QTest::newRow("data not an object") << QByteArray(R"({"code":0,"data":[]})") << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << false;
    // A lone surrogate and a byte that cannot start UTF-8 are both declined by the fast reader.
    QTest::newRow("lone surrogate") << page(R"({"_id":"\ud800"})") << false;
    QTest::newRow("invalid UTF-8") << page("{\"_id\":\"\xff\"}") << false;
    QTest::newRow("number too large") << page(R"({"_id":"r","advance":{"days":1e400}})") << false;
    QTest::newRow("trailing bytes") << QByteArray(R"({"code":0} x)") << false;
}

void TestReminderRecords::fastReaderAgrees()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, fast);
    const std::optional<APIEnvelope<ReminderPage>> quick
        = FastEnvelopeDecoder<ReminderPage>::decode(body);
    QCOMPARE(quick.has_value(), fast);
    const json::Decoded<APIEnvelope<ReminderPage>> general
        = decodeEnvelopeWithQt<ReminderPage>(body);
    // The public entry point must give Qt's result whether or not the fast reader answered.
    const json::Decoded<APIEnvelope<ReminderPage>> chosen = decodeEnvelope<ReminderPage>(body);
    QCOMPARE(chosen.hasValue(), general.hasValue());
    // When Qt's reader fails, only the failure itself has to match.
    if (!general)
        return;
    QCOMPARE(chosen->code, general->code);
    QCOMPARE(chosen->msg, general->msg);
    // data is compared with == inside QVERIFY, so a mismatch is reported without printing the
    // values.
    QVERIFY(chosen->data == general->data);
    if (quick) {
        QCOMPARE(quick->code, general->code);
        QVERIFY(quick->data == general->data);
    }
}

// The rows show text only for a birthday-type reminder whose anniversary_kind is not "birthday",
// that is solar (is_lunar false or missing), and whose birth_year, month and day form a real date
// before today. Whole years are counted first, then leftover days. For example, 2020-05-01 to
// 2026-05-07 is 6 years up to 2026-05-01 plus 6 days. Zero elapsed gives empty text.
void TestReminderRecords::anniversaryElapsed_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    const QDate may7(2026, 5, 7);
    // Builds a birthday-type reminder of the wedding kind, starting on the given date.
    const auto anniversary = [](int year, int month, int day) {
        return QStringLiteral(
            R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"wedding",
                                 "birth_year":%1,"month":%2,"day":%3}})")
            .arg(year)
            .arg(month)
            .arg(day)
            .toUtf8();
    };

    QTest::newRow("exactly one year") << may7 << anniversary(2025, 5, 7) << u"已1年"_s;
    QTest::newRow("began today") << may7 << anniversary(2026, 5, 7) << u""_s;
    QTest::newRow("began yesterday") << may7 << anniversary(2026, 5, 6) << u"已1天"_s;
    QTest::newRow("days only") << may7 << anniversary(2026, 4, 7) << u"已30天"_s;
    QTest::newRow("years and days") << may7 << anniversary(2020, 5, 1) << u"已6年6天"_s;
    // From 2025-05-08, a full year is only reached on 2026-05-08, so 2026-05-07 is 364 days.
    QTest::newRow("one day short of a year") << may7 << anniversary(2025, 5, 8) << u"已364天"_s;
    // From 1900-05-01 to 2026-05-01 is 126 years, then 6 more days.
    QTest::newRow("long ago") << may7 << anniversary(1900, 5, 1) << u"已126年6天"_s;
    QTest::newRow("across new year")
        << QDate(2026, 1, 1) << anniversary(2025, 12, 31) << u"已1天"_s;
    QTest::newRow("begins tomorrow") << may7 << anniversary(2026, 5, 8) << u""_s;
    QTest::newRow("begins next year") << may7 << anniversary(2027, 1, 1) << u""_s;
    // A 29 February start reaches its first full year on 28 February of a common year, and 1 March
    // is one year and one day.
    QTest::newRow("leap day, one year on 28 February")
        << QDate(2025, 2, 28) << anniversary(2024, 2, 29) << u"已1年"_s;
    QTest::newRow("leap day, one year and a day")
        << QDate(2025, 3, 1) << anniversary(2024, 2, 29) << u"已1年1天"_s;
    // In a leap year the count lands on 29 February itself: four whole years.
    QTest::newRow("leap day, four years")
        << QDate(2028, 2, 29) << anniversary(2024, 2, 29) << u"已4年"_s;
    // 30 February 2025 is not a real date, so there is no text.
    QTest::newRow("not a real date") << may7 << anniversary(2025, 2, 30) << u""_s;
    QTest::newRow("month 13") << may7 << anniversary(2025, 13, 1) << u""_s;
    QTest::newRow("day 0") << may7 << anniversary(2025, 5, 0) << u""_s;

    QTest::newRow("solar, said explicitly")
        << may7 << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love",
                          "is_lunar":false,"birth_year":2025,"month":5,"day":7}})")
        << u"已1年"_s;
    QTest::newRow("lunar")
        << may7 << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love",
                          "is_lunar":true,"birth_year":2025,"month":5,"day":7}})")
        << u""_s;
    QTest::newRow("a birthday")
        << may7
        << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"birthday",
                          "birth_year":2025,"month":5,"day":7}})")
        << u""_s;
    QTest::newRow("no anniversary kind")
        << may7
        << QByteArray(
               R"({"_id":"a","type":"birthday","config":{"birth_year":2025,"month":5,"day":7}})")
        << u""_s;
    QTest::newRow("another reminder kind")
        << may7 << QByteArray(R"({"_id":"a","type":"annual","config":{"anniversary_kind":"love",
                          "birth_year":2025,"month":5,"day":7}})")
        << u""_s;
    QTest::newRow("no type")
        << may7 << QByteArray(R"({"_id":"a","config":{"anniversary_kind":"love","birth_year":2025,
                          "month":5,"day":7}})")
        << u""_s;
    QTest::newRow("no birth year")
        << may7 << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love",
                          "month":5,"day":7}})")
        << u""_s;
    QTest::newRow("lunar date only")
        << may7 << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love",
                          "birth_year":2025,"lunar_month":5,"lunar_day":7}})")
        << u""_s;
    // A birth year that does not fit 32 bits gives no text.
    QTest::newRow("birth year beyond 32 bits")
        << may7 << QByteArray(R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love",
                          "birth_year":-9999999999,"month":5,"day":7}})")
        << u""_s;
}

void TestReminderRecords::anniversaryElapsed()
{
    QFETCH(QDate, today);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    // Noon on that day in the device's own zone.
    auto clock = test::MockClock::install(QDateTime(today, QTime(12, 0)));
    const json::Decoded<Reminder> reminder = Reminder::fromJson(parse(json));
    QVERIFY(reminder.hasValue());
    // Elapsed time is measured up to the mock clock's day.
    QCOMPARE(reminder->anniversaryElapsed(), expected);
}

void TestReminderRecords::anniversaryCountsToTheDeviceDay()
{
    // 02:00 UTC is already 7 May in Beijing but still 6 May in New York.
    const QDateTime now(QDate(2026, 5, 7), QTime(2, 0), Qt::UTC);
    auto clock = test::MockClock::install(now);
    const json::Decoded<Reminder> reminder = Reminder::fromJson(parse(
        R"({"_id":"a","type":"birthday","config":{"anniversary_kind":"love","birth_year":2026,
            "month":5,"day":6}})"));
    QVERIFY(reminder.hasValue());
    // The expected text depends on the host's local zone. Where 02:00 UTC is still 6 May the
    // anniversary begins today and the text is empty, so the count follows the device's day, not
    // Beijing's.
    const bool deviceDayIsMay7 = now.toLocalTime().date() == QDate(2026, 5, 7);
    QCOMPARE(reminder->anniversaryElapsed(), deviceDayIsMay7 ? u"已1天"_s : u""_s);
}

QTEST_GUILESS_MAIN(TestReminderRecords)
#include "tst_reminderrecords.moc"
