// The scene store (apps): the catalogue, previews with their form checks, installing a scene as
// real reminders and uninstalling it.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Parses a JSON literal into an object. A literal that is not a JSON object yields an empty
// object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The field kinds the desktop client can fill, sent as "caps" with store list requests. The server
// uses them to mark each scene as supported or not.
const QJsonArray desktopCaps {
    u"text"_s, u"number"_s, u"date"_s, u"time"_s, u"times"_s, u"select"_s, u"weekdays"_s};

// Looks up a reminder by _id in the first page of up to 200 entries of any status. It returns an
// empty object when the reminder is absent, and callers use that to prove a removal.
QJsonObject reminderWithId(DevServerHarness &harness, const QString &token, const QString &id)
{
    const QJsonObject page = harness.call(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"list"_s},
            {u"filter"_s, object(R"({"page":1,"pageSize":200,"status":"all"})")}},
        token);
    for (const QJsonValue &entry : page.value(u"list"_s).toArray()) {
        if (entry.toObject().value(u"_id"_s).toString() == id)
            return entry.toObject();
    }
    return {};
}

} // namespace

// Each test function gets a fresh server and user through init and cleanup, so the store starts
// with nothing installed.
class TestDevServerStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void catalogue();
    void preview_data();
    void preview();
    void formChecks_data();
    void formChecks();
    void installAndUninstall();
    void installNeedsAChannel_data();
    void installNeedsAChannel();
    void anotherUsersInstallationIsRefused();

private:
    // m_harness is rebuilt for every test function. m_token is the bearer token of the default
    // user from login.
    std::unique_ptr<DevServerHarness> m_harness;
    QString m_token;
};

void TestDevServerStore::init()
{
    m_harness = std::make_unique<DevServerHarness>();
    QVERIFY(m_harness->start());
    m_token = m_harness->login();
    QVERIFY(!m_token.isEmpty());
}

void TestDevServerStore::cleanup()
{
    m_harness.reset();
}

// Checks the catalogue's internal consistency. Every scene must name a known category, every field
// must have a key and a label, and each "supported" flag must match whether all field kinds are in
// desktopCaps.
void TestDevServerStore::catalogue()
{
    const QJsonObject list = m_harness->call(
        QStringLiteral("apps"), {{u"action"_s, u"list"_s}, {u"caps"_s, desktopCaps}}, m_token);
    QSet<QString> cats;
    for (const QJsonValue &cat : list.value(u"cats"_s).toArray()) {
        QVERIFY(!cat.toObject().value(u"name"_s).toString().isEmpty());
        QVERIFY(cat.toObject().value(u"icon"_s).isString());
        cats.insert(cat.toObject().value(u"id"_s).toString());
    }
    QVERIFY(cats.size() >= 3);

    QSet<QString> apps;
    QSet<QString> kinds;
    QSet<QString> usedCats;
    int unsupported = 0;
    for (const QJsonValue &value : list.value(u"apps"_s).toArray()) {
        const QJsonObject app = value.toObject();
        for (const char *key : {"id", "name", "cat", "icon", "desc"})
            QVERIFY2(!app.value(QLatin1StringView(key)).toString().isEmpty(), key);
        QVERIFY(cats.contains(app.value(u"cat"_s).toString()));
        usedCats.insert(app.value(u"cat"_s).toString());
        apps.insert(app.value(u"id"_s).toString());
        bool desktopCanFill = true;
        for (const QJsonValue &field : app.value(u"fields"_s).toArray()) {
            const QString kind = field.toObject().value(u"type"_s).toString();
            QVERIFY(!field.toObject().value(u"key"_s).toString().isEmpty());
            QVERIFY(!field.toObject().value(u"label"_s).toString().isEmpty());
            kinds.insert(kind);
            desktopCanFill = desktopCanFill && desktopCaps.contains(kind);
        }
        // The default passed to toBool is the opposite of the expected value, so a missing
        // "supported" key fails the comparison instead of passing by chance.
        QCOMPARE(app.value(u"supported"_s).toBool(!desktopCanFill), desktopCanFill);
        unsupported += desktopCanFill ? 0 : 1;
    }
    QVERIFY(apps.size() >= 8);
    QVERIFY(usedCats.size() >= 3);
    for (const QJsonValue &kind : desktopCaps)
        QVERIFY2(kinds.contains(kind.toString()), qPrintable(kind.toString()));
    // More kinds than the desktop can fill means at least one kind lies outside desktopCaps. The
    // following check requires at least one scene marked unsupported.
    QVERIFY(kinds.size() > desktopCaps.size());
    QVERIFY(unsupported >= 1);
    for (const QJsonValue &banner : list.value(u"banners"_s).toArray()) {
        QVERIFY(apps.contains(banner.toObject().value(u"app_id"_s).toString()));
        QVERIFY(!banner.toObject().value(u"title"_s).toString().isEmpty());
        QVERIFY(banner.toObject().value(u"sub"_s).isString());
    }
    // A new user starts with nothing installed.
    QCOMPARE(list.value(u"installed"_s).toArray(), QJsonArray());

    // Option values keep their JSON kind: a boolean stays a boolean.
    bool sawBooleanOption = false;
    // At least one select option must carry a JSON boolean as its value, not a string.
    for (const QJsonValue &value : list.value(u"apps"_s).toArray()) {
        for (const QJsonValue &field : value.toObject().value(u"fields"_s).toArray()) {
            for (const QJsonValue &option : field.toObject().value(u"options"_s).toArray())
                sawBooleanOption = sawBooleanOption || option.toObject().value(u"value"_s).isBool();
        }
    }
    QVERIFY(sawBooleanOption);
}

// Each row gives a scene, form input, the expected title, the first fire as "yyyy-MM-dd HH:mm" and
// the number of fire times. The results depend on the fixed current moment noted below.
void TestDevServerStore::preview_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstFire");
    QTest::addColumn<qint64>("fireTimes");

    // Now: Thursday 2026-05-07 10:00 in Beijing.
    QTest::newRow("defaults only") << "drink_water" << QJsonObject() << "喝水啦"
                                   << "2026-05-07 11:00" << qint64(4);
    // The repeated 08:00 counts once, giving 2 fire times. 08:00 has already passed at the fixed
    // 10:00, so the first fire is 21:00 the same day.
    QTest::newRow("times chosen") << "drink_water"
                                  << object(R"({"times":["21:00","08:00","08:00"]})") << "喝水啦"
                                  << "2026-05-07 21:00" << qint64(2);
    // The expected title keeps the name but drops the emoji from the input.
    QTest::newRow("text in the title")
        << "medicine" << object(R"({"name":"布洛芬🙂"})") << "吃药：布洛芬"
        << "2026-05-07 20:00" << qint64(2);
    // Day 3 falls earlier in the week than the fixed now, so the first fire lands in the following
    // week.
    QTest::newRow("weekdays and select")
        << "weekend_sport" << object(R"({"days":[3],"sport":"游泳"})") << "游泳时间到"
        << "2026-05-13 07:30" << qint64(1);
    // The fixed day 15 with 3 days' advance gives a first fire on day 12 at 10:00, with 12 fire
    // times.
    QTest::newRow("numbers") << "credit_card"
                             << object(R"({"bank":"招商银行","day":15,"advance":3})")
                             << "招商银行信用卡还款"
                             << "2026-05-12 10:00" << qint64(12);
    // The first fire is expected on day 20 two months after the current month, with 4 fire times.
    QTest::newRow("select with numbers") << "rent" << object(R"({"cycle":3,"day":20})") << "交房租"
                                         << "2026-07-20 09:00" << qint64(4);
    QTest::newRow("date") << "countdown" << object(R"({"name":"考研","date":"2026-12-26"})")
                          << "距离考研"
                          << "2026-12-26 09:00" << qint64(1);
    // Without a date the scene uses the current day and fires at 17:00 that day.
    QTest::newRow("untouched date is today")
        << "report" << object(R"({"name":"周报","advance":0})") << "交周报"
        << "2026-05-07 17:00" << qint64(1);
    // A solar birthday is expected one day before its date when no advance is given. The lunar row
    // below sets advance 0 and gets the day itself.
    QTest::newRow("solar birthday")
        << "family_birthday" << object(R"({"name":"妈妈","calendar":false,"date":"1965-05-20"})")
        << "妈妈的生日"
        << "2026-05-19 09:00" << qint64(1);
    // calendar true reads the month and day as lunar, and the expected first fire is the solar day
    // they map to this year.
    QTest::newRow("lunar birthday")
        << "family_birthday"
        << object(R"({"name":"爸爸","calendar":true,"date":"1963-08-15","advance":0})")
        << "爸爸的生日"
        << "2026-09-25 09:00" << qint64(1);
    // Every 120 minutes from 10:30 to 14:30 gives 10:30, 12:30 and 14:30, so 3 fire times.
    QTest::newRow("two times") << "stretch"
                               << object(R"({"every":120,"from":"10:30","to":"14:30"})")
                               << "起来活动一下"
                               << "2026-05-07 10:30" << qint64(3);
}

// Besides the row's values, a preview must report a count of 1 and leave the reminder store empty.
void TestDevServerStore::preview()
{
    QFETCH(QString, app);
    QFETCH(QJsonObject, input);
    QFETCH(QString, title);
    QFETCH(QString, firstFire);
    QFETCH(qint64, fireTimes);

    const QJsonObject answer = m_harness->call(QStringLiteral("apps"),
        {{u"action"_s, u"preview"_s}, {u"app_id"_s, app}, {u"input"_s, input}}, m_token);
    QCOMPARE(answer.value(u"title"_s).toString(), title);
    QCOMPARE(answer.value(u"first_fire_date"_s).toString(), firstFire);
    QCOMPARE(answer.value(u"fire_times"_s).toInteger(), fireTimes);
    QCOMPARE(answer.value(u"count"_s).toInteger(), 1);
    // A preview creates nothing.
    QCOMPARE(m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .value(u"total"_s)
                 .toInteger(-1),
        0);
}

// label is the form field's name, and it must appear in the error message so the user can see
// which field failed.
void TestDevServerStore::formChecks_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QString>("label"); // named in the message

    QTest::newRow("required text missing") << "medicine" << QJsonObject() << "药名";
    QTest::newRow("required text blank") << "medicine" << object(R"({"name":"   "})") << "药名";
    QTest::newRow("text not a string") << "medicine" << object(R"({"name":42})") << "药名";
    // 29 is above the maximum allowed for the repayment day. The next rows cover the minimum and
    // whole-number checks.
    QTest::newRow("number above max") << "credit_card" << object(R"({"day":29})") << "每月还款日";
    QTest::newRow("number below min") << "credit_card" << object(R"({"advance":-1})") << "提前几天";
    QTest::newRow("number fractional") << "credit_card" << object(R"({"day":1.5})") << "每月还款日";
    QTest::newRow("select not an option")
        << "weekend_sport" << object(R"({"sport":"跳伞"})") << "运动";
    QTest::newRow("select of the wrong kind")
        << "family_birthday" << object(R"({"name":"a","calendar":"true"})") << "历法";
    QTest::newRow("time malformed") << "meeting" << object(R"({"time":"9:30"})") << "开会时间";
    QTest::newRow("times malformed")
        << "drink_water" << object(R"({"times":["08:00","noon"]})") << "提醒时间";
    QTest::newRow("times emptied") << "drink_water" << object(R"({"times":[]})") << "提醒时间";
    QTest::newRow("weekday 7") << "meeting" << object(R"({"days":[1,7]})") << "每周哪几天";
    QTest::newRow("date malformed")
        << "countdown" << object(R"({"name":"x","date":"26-12-01"})") << "日期";
    // A location field is a kind the desktop cannot fill, so the scene is refused whatever the
    // rest of the input holds.
    QTest::newRow("location the desktop cannot give")
        << "arrive_home" << object(R"({"note":"收快递"})") << "地点";
    // Lunar months have at most 30 days, so day 31 is refused even though the date is well-formed.
    QTest::newRow("lunar day 31") << "family_birthday"
                                  << object(R"({"name":"a","calendar":true,"date":"2000-01-31"})")
                                  << "农历";
}

// The same input must fail with 400 both for preview and for install. A valid channel is always
// sent, so only the form input can be at fault.
void TestDevServerStore::formChecks()
{
    QFETCH(QString, app);
    QFETCH(QJsonObject, input);
    QFETCH(QString, label);

    for (const QString &action : {u"preview"_s, u"install"_s}) {
        const HttpAnswer answer = m_harness->post(QStringLiteral("apps"),
            {{u"action"_s, action}, {u"app_id"_s, app}, {u"input"_s, input},
                {u"notification"_s, QJsonArray {u"wechat"_s}}},
            m_token);
        QCOMPARE(answer.code(), 400);
        QVERIFY2(answer.msg().contains(label), qPrintable(answer.msg()));
    }
    QCOMPARE(m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .value(u"total"_s)
                 .toInteger(-1),
        0);
}

// Installing a scene must create a real reminder. The scene must then show in "installed" and
// "mine", and one uninstall must remove it everywhere.
void TestDevServerStore::installAndUninstall()
{
    const HttpAnswer installed = m_harness->post(QStringLiteral("apps"),
        {{u"action"_s, u"install"_s}, {u"app_id"_s, u"medicine"_s},
            {u"input"_s, object(R"({"name":"维生素 C","times":["08:00"]})")},
            {u"notification"_s, QJsonArray {u"wechat"_s, u"email"_s}}},
        m_token);
    QCOMPARE(installed.code(), 0);
    const QString id = installed.data().toObject().value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());

    // A real reminder of the right kind.
    const QJsonObject reminder = reminderWithId(*m_harness, m_token, id);
    QCOMPARE(reminder.value(u"title"_s).toString(), QStringLiteral("吃药：维生素 C"));
    QCOMPARE(reminder.value(u"type"_s).toString(), QStringLiteral("health"));
    // The name goes into the title, and only the chosen times are stored in the config, as health
    // intervals.
    QCOMPARE(reminder.value(u"config"_s).toObject(), object(R"({"intervals":["08:00"]})"));
    QCOMPARE(reminder.value(u"notification"_s).toArray(), (QJsonArray {u"wechat"_s, u"email"_s}));
    // 08:00 has already passed at the fixed 10:00, so the next date is the following day.
    QCOMPARE(reminder.value(u"next_date"_s).toString(), QStringLiteral("2026-05-08"));

    const QJsonObject list = m_harness->call(
        QStringLiteral("apps"), {{u"action"_s, u"list"_s}, {u"caps"_s, desktopCaps}}, m_token);
    QCOMPARE(list.value(u"installed"_s).toArray(), QJsonArray {u"medicine"_s});
    const HttpAnswer mine
        = m_harness->post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, m_token);
    QCOMPARE(mine.code(), 0);
    QCOMPARE(mine.data().toArray().size(), 1);
    const QJsonObject item = mine.data().toArray().first().toObject();
    QCOMPARE(item.value(u"id"_s).toString(), id);
    QCOMPARE(item.value(u"app_id"_s).toString(), QStringLiteral("medicine"));
    QCOMPARE(item.value(u"app_name"_s).toString(), QStringLiteral("按时吃药"));
    QCOMPARE(item.value(u"title"_s).toString(), QStringLiteral("吃药：维生素 C"));
    QCOMPARE(item.value(u"next_fire_date"_s).toString(), QStringLiteral("2026-05-08 08:00"));
    QCOMPARE(item.value(u"fire_times"_s).toInteger(), 1);
    QVERIFY(!item.value(u"icon"_s).toString().isEmpty());

    // Uninstalling removes the reminder; a second time there is nothing to remove.
    QCOMPARE(
        m_harness
            ->post(QStringLiteral("apps"), {{u"action"_s, u"uninstall"_s}, {u"id"_s, id}}, m_token)
            .code(),
        0);
    QVERIFY(reminderWithId(*m_harness, m_token, id).isEmpty());
    QCOMPARE(m_harness->post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, m_token)
                 .data()
                 .toArray(),
        QJsonArray());
    QCOMPARE(m_harness
                 ->call(QStringLiteral("apps"),
                     {{u"action"_s, u"list"_s}, {u"caps"_s, desktopCaps}}, m_token)
                 .value(u"installed"_s)
                 .toArray(),
        QJsonArray());
    // A second uninstall of the same id finds nothing and answers 404.
    QCOMPARE(
        m_harness
            ->post(QStringLiteral("apps"), {{u"action"_s, u"uninstall"_s}, {u"id"_s, id}}, m_token)
            .code(),
        404);
}

// Each row gives a "notification" value that install must refuse. Undefined stands for leaving the
// key out.
void TestDevServerStore::installNeedsAChannel_data()
{
    QTest::addColumn<QJsonValue>("notification");

    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty") << QJsonValue(QJsonArray());
    QTest::newRow("unknown channel") << QJsonValue(QJsonArray {u"fax"_s});
    QTest::newRow("not a list") << QJsonValue(u"wechat"_s);
}

void TestDevServerStore::installNeedsAChannel()
{
    QFETCH(QJsonValue, notification);

    QJsonObject body {
        {u"action"_s, u"install"_s}, {u"app_id"_s, u"drink_water"_s}, {u"input"_s, QJsonObject()}};
    // The key is omitted entirely for the "missing" row instead of being sent as null.
    if (!notification.isUndefined())
        body.insert(u"notification"_s, notification);
    const HttpAnswer answer = m_harness->post(QStringLiteral("apps"), body, m_token);
    QCOMPARE(answer.code(), 400);
    QVERIFY(!answer.msg().isEmpty());
    QCOMPARE(m_harness->post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, m_token)
                 .data()
                 .toArray(),
        QJsonArray());
}

// A second user installs a scene. The default user's attempt to uninstall it gets 404, like an
// unknown id, and the installation stays with its owner.
void TestDevServerStore::anotherUsersInstallationIsRefused()
{
    const QString grace = m_harness->login(QStringLiteral("grace"));
    const QString id
        = m_harness
              ->call(QStringLiteral("apps"),
                  {{u"action"_s, u"install"_s}, {u"app_id"_s, u"drink_water"_s},
                      {u"input"_s, QJsonObject()}, {u"notification"_s, QJsonArray {u"wechat"_s}}},
                  grace)
              .value(u"id"_s)
              .toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(
        m_harness
            ->post(QStringLiteral("apps"), {{u"action"_s, u"uninstall"_s}, {u"id"_s, id}}, m_token)
            .code(),
        404);
    QCOMPARE(m_harness->post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, m_token)
                 .data()
                 .toArray(),
        QJsonArray());
    QCOMPARE(m_harness->post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, grace)
                 .data()
                 .toArray()
                 .size(),
        1);
}

QTEST_GUILESS_MAIN(TestDevServerStore)
#include "tst_devserver_store.moc"
