// Untrusted input and injected faults: every bad request gets a clear answer, never a crash.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns true when the text holds at least one character of the Unicode Han script. badBodies and
// unknownPathsAndMethods use it to require that every error message carries such text.
bool hasChinese(const QString &text)
{
    // Function-local static, so the pattern is compiled once and reused by every call.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

} // namespace

// Each test function gets its own server and logged-in user, because init and cleanup run around
// every function. The "total is 0" checks rely on that fresh, empty store.
class TestDevServerRobustness final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void badBodies_data();
    void badBodies();
    void unknownPathsAndMethods_data();
    void unknownPathsAndMethods();
    void bodyOverTheLimit();
    void hugeUploadIsCutOff();
    void faults_data();
    void faults();
    void faultsFromTheCommandLine();
    void faultsCanBeCleared();
    void adminNeedsJsonAndThisMachine();

private:
    // Held by pointer so that init can build a new harness for each test and cleanup can destroy
    // it. m_token is the bearer token from login and is sent with every authenticated request.
    std::unique_ptr<DevServerHarness> m_harness;
    QString m_token;
};

// QVERIFY returns from init on failure, so a test never runs against a server that did not start
// or a user without a token.
void TestDevServerRobustness::init()
{
    m_harness = std::make_unique<DevServerHarness>();
    QVERIFY(m_harness->start());
    m_token = m_harness->login();
    QVERIFY(!m_token.isEmpty());
}

void TestDevServerRobustness::cleanup()
{
    // Destroying the harness here keeps state from leaking into the next test function.
    m_harness.reset();
}

// Each row names an endpoint under /mp/api/, a raw request body and the envelope code the server
// must answer with.
void TestDevServerRobustness::badBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");

    // The JSON is cut off after the key, so parsing fails instead of a field check.
    QTest::newRow("not JSON") << "reminder-crud" << QByteArray("{\"action\":") << 400;
    QTest::newRow("empty body") << "reminder-crud" << QByteArray() << 400;
    QTest::newRow("JSON array") << "reminder-crud" << QByteArray("[1,2]") << 400;
    QTest::newRow("JSON string") << "checkin" << QByteArray("\"checkin\"") << 400;
    // The explicit length of 4 keeps the embedded zero byte. Without it the C-string constructor
    // would stop at that byte.
    QTest::newRow("binary") << "apps" << QByteArray("\xff\xfe\x00\x01", 4) << 400;
    QTest::newRow("unknown action")
        << "reminder-crud" << QByteArray(R"({"action":"explode"})") << 400;
    QTest::newRow("action not a string") << "checkin" << QByteArray(R"({"action":7})") << 400;
    QTest::newRow("no action") << "membership" << QByteArray("{}") << 400;
    QTest::newRow("unknown desktop action")
        << "desktop" << QByteArray(R"({"action":"format_disk"})") << 400;
    QTest::newRow("unknown account action")
        << "user-login" << QByteArray(R"({"action":"delete_account"})") << 400;
    QTest::newRow("filter not an object")
        << "reminder-crud" << QByteArray(R"({"action":"list","filter":"all"})") << 400;
    QTest::newRow("page as a string")
        << "reminder-crud" << QByteArray(R"({"action":"list","filter":{"page":"1","pageSize":10}})")
        << 400;
    // The page must be a positive whole number. Zero here, the fractional 1.5 and the string "1"
    // in the neighbouring rows must all be refused.
    QTest::newRow("page zero") << "reminder-crud"
                               << QByteArray(
                                      R"({"action":"list","filter":{"page":0,"pageSize":10}})")
                               << 400;
    QTest::newRow("fractional page")
        << "reminder-crud" << QByteArray(R"({"action":"list","filter":{"page":1.5,"pageSize":10}})")
        << 400;
    QTest::newRow("unknown status filter")
        << "reminder-crud" << QByteArray(R"({"action":"list","filter":{"status":"deleted"}})")
        << 400;
    QTest::newRow("create without data")
        << "reminder-crud" << QByteArray(R"({"action":"create"})") << 400;
    QTest::newRow("create with data array")
        << "reminder-crud" << QByteArray(R"({"action":"create","data":[]})") << 400;
    QTest::newRow("unknown kind")
        << "reminder-crud"
        << QByteArray(R"({"action":"create","data":{"type":"hourly","title":"x","config":{}}})")
        << 400;
    QTest::newRow("title a number")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"todo","title":5,"config":{"date":"2026-05-09"}}})")
        << 400;
    QTest::newRow("config an array")
        << "reminder-crud"
        << QByteArray(R"({"action":"create","data":{"type":"todo","title":"x","config":[]}})")
        << 400;
    QTest::newRow("date in another form")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"todo","title":"x","config":{"date":"2026/05/09"}}})")
        << 400;
    QTest::newRow("month as a string")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"birthday","title":"x","config":{"month":"5","day":1}}})")
        << 400;
    // Month and day are each in range alone, but together they name no real date, so the check has
    // to look at the pair.
    QTest::newRow("31 February")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"birthday","title":"x","config":{"month":2,"day":31}}})")
        << 400;
    QTest::newRow("weekday 7")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"weekly","title":"x","config":{"mode":"custom","weekdays":[7]}}})")
        << 400;
    // One wrongly typed element is enough to reject the whole weekday list.
    QTest::newRow("weekdays mixed")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"weekly","title":"x","config":{"mode":"custom","weekdays":[1,"2"]}}})")
        << 400;
    QTest::newRow("interval zero")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"weekly","title":"x","config":{"mode":"interval","interval_days":0,"start_date":"2026-05-01"}}})")
        << 400;
    // The hour 24 must be refused even though the minutes are valid.
    QTest::newRow("health time 24:00")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"health","title":"x","config":{"intervals":["24:00"]}}})")
        << 400;
    // 1e308 parses as a finite double. The server must answer 400 rather than overflow when it
    // turns that into a month.
    QTest::newRow("huge number")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"annual","title":"x","config":{"months":[1e308],"days":[1]}}})")
        << 400;
    QTest::newRow("notification a string")
        << "reminder-crud"
        << QByteArray(
               R"({"action":"create","data":{"type":"todo","title":"x","config":{"date":"2026-05-09"},"notification":"wechat"}})")
        << 400;
    QTest::newRow("update without id")
        << "reminder-crud" << QByteArray(R"({"action":"update","data":{"title":"x"}})") << 400;
    // An object in place of a string id is refused outright instead of being used as a lookup
    // value.
    QTest::newRow("id an object") << "reminder-crud"
                                  << QByteArray(R"({"action":"delete","id":{"$ne":null}})") << 400;
    QTest::newRow("logs page negative")
        << "user-login" << QByteArray(R"({"action":"get_notification_logs","page":-1})") << 400;
    QTest::newRow("mp_scheme without page")
        << "desktop" << QByteArray(R"({"action":"mp_scheme"})") << 400;
    QTest::newRow("store list without caps") << "apps" << QByteArray(R"({"action":"list"})") << 400;
    QTest::newRow("caps not strings")
        << "apps" << QByteArray(R"({"action":"list","caps":[1,2]})") << 400;
    // An unknown scene is a missing resource and answers 404. A malformed field answers 400, as in
    // the next row.
    QTest::newRow("preview unknown scene")
        << "apps" << QByteArray(R"({"action":"preview","app_id":"nope","input":{}})") << 404;
    QTest::newRow("input not an object")
        << "apps" << QByteArray(R"({"action":"preview","app_id":"drink_water","input":"{}"})")
        << 400;
    QTest::newRow("uninstall unknown")
        << "apps" << QByteArray(R"({"action":"uninstall","id":"nope"})") << 404;
}

// Shape errors come back as HTTP 200 with the error in the envelope code. The envelope must also
// carry a Han-script message and a null data.
void TestDevServerRobustness::badBodies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);

    // Both the JSON content type and a valid bearer token are sent, so only the body can cause the
    // error.
    const HttpAnswer answer = m_harness->request("POST", QStringLiteral("/mp/api/") + path, body,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_token.toLatin1()}});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), code);
    QVERIFY2(hasChinese(answer.msg()), qPrintable(answer.msg()));
    QVERIFY(answer.data().isNull());
    // The server is still fine, and nothing was stored.
    const QJsonObject stats
        = m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token);
    QCOMPARE(stats.value(u"total"_s).toInteger(-1), 0);
}

// Each row gives a method, a full path and the status expected both on the HTTP line and in the
// envelope code.
void TestDevServerRobustness::unknownPathsAndMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown endpoint") << QByteArray("POST") << "/mp/api/reminders" << 404;
    // Paths are matched exactly, so a trailing slash does not reach the endpoint.
    QTest::newRow("endpoint with a trailing slash")
        << QByteArray("POST") << "/mp/api/reminder-crud/" << 404;
    QTest::newRow("outside the base") << QByteArray("POST") << "/api/reminder-crud" << 404;
    QTest::newRow("nothing there") << QByteArray("GET") << "/favicon.ico" << 404;
    // A known path with the wrong method answers 405. A path nothing serves answers 404.
    QTest::newRow("GET on a POST endpoint") << QByteArray("GET") << "/mp/api/reminder-crud" << 405;
    QTest::newRow("PUT") << QByteArray("PUT") << "/mp/api/checkin" << 405;
    QTest::newRow("DELETE on the manifest")
        << QByteArray("DELETE") << "/mp/api/desktop/latest" << 405;
    // The row sends PUT to a package path and expects 405.
    QTest::newRow("POST to a package")
        << QByteArray("PUT") << "/mp/api/desktop/packages/a.zip" << 405;
    QTest::newRow("unknown admin action") << QByteArray("GET") << "/admin/secrets" << 404;
}

void TestDevServerRobustness::unknownPathsAndMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);

    // A valid JSON body and token are sent, so only the method and path decide the answer.
    const HttpAnswer answer = m_harness->request(method, path, "{}",
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_token.toLatin1()}});
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.code(), status);
    QVERIFY(hasChinese(answer.msg()));
}

// The body is well-formed JSON whose title alone is 2 × 1024 × 1024 = 2,097,152 bytes. The 413
// therefore comes from size alone, not from a parse or field error.
void TestDevServerRobustness::bodyOverTheLimit()
{
    QByteArray body
        = R"({"action":"create","data":{"type":"todo","config":{"date":"2026-05-09"},"title":")";
    body += QByteArray(2 * 1024 * 1024, 'a') + R"("}})";
    const HttpAnswer answer = m_harness->request("POST", QStringLiteral("/mp/api/reminder-crud"),
        body,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_token.toLatin1()}});
    // The stats call that follows shows the oversized create stored nothing.
    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.code(), 413);
    QCOMPARE(m_harness->call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .value(u"total"_s)
                 .toInteger(-1),
        0);
}

// 24 × 1024 × 1024 = 25,165,824 bytes of 'x'. The server may answer 413 or close the connection
// before it reads all of them.
void TestDevServerRobustness::hugeUploadIsCutOff()
{
    const QByteArray body(24 * 1024 * 1024, 'x');
    const HttpAnswer answer = m_harness->request("POST", QStringLiteral("/mp/api/reminder-crud"),
        body,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_token.toLatin1()}});
    // Either the 413 arrives before the connection closes, or the client sees the cut.
    QVERIFY2(answer.status == 413 || answer.error != QNetworkReply::NoError,
        qPrintable(QString::number(answer.status)));
    // Whichever way the request ends, it must not be reported as a success.
    QVERIFY(answer.status != 200);
    // Later requests are served as usual.
    QCOMPARE(m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .code(),
        0);
}

// faultPath is the endpoint the fault is bound to ("*" for every path) and spec is the fault text.
// status and code are what a reminder-crud stats request must then see, and minDelayMs is the
// least time that request may take.
void TestDevServerRobustness::faults_data()
{
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code"); // -1: not an envelope
    QTest::addColumn<int>("minDelayMs");

    QTest::newRow("HTTP status") << "reminder-crud"
                                 << "http:503" << 503 << 503 << 0;
    QTest::newRow("HTTP 500") << "reminder-crud"
                              << "http:500" << 500 << 500 << 0;
    QTest::newRow("envelope code") << "reminder-crud"
                                   << "code:500" << 200 << 500 << 0;
    // code -1 marks a body that is not an envelope. faults checks that such a body starts with
    // "<html>".
    QTest::newRow("not JSON") << "reminder-crud"
                              << "notjson" << 200 << -1 << 0;
    QTest::newRow("late") << "reminder-crud"
                          << "delay:400" << 200 << 0 << 400;
    // Comma-joined parts combine: the answer is held for 300 ms and then fails with HTTP 502.
    QTest::newRow("late, then failing") << "reminder-crud"
                                        << "delay:300,http:502" << 502 << 502 << 300;
    QTest::newRow("every path") << "*"
                                << "code:7" << 200 << 7 << 0;
    // A fault on checkin must leave the reminder-crud request untouched, so the answer is HTTP 200
    // with envelope code 0.
    QTest::newRow("another path") << "checkin"
                                  << "http:503" << 200 << 0 << 0;
}

// Installs the row's fault through the admin endpoint, sent without a bearer token, then times one
// reminder-crud stats request against the row's expectations.
void TestDevServerRobustness::faults()
{
    QFETCH(QString, faultPath);
    QFETCH(QString, spec);
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(int, minDelayMs);

    const HttpAnswer set = m_harness->request("POST", QStringLiteral("/admin/fault"),
        QJsonDocument(QJsonObject {{u"path"_s, faultPath}, {u"spec"_s, spec}}).toJson(),
        {{"Content-Type", "application/json"}});
    QCOMPARE(set.code(), 0);
    const HttpAnswer answer
        = m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.code(), code);
    QVERIFY(answer.elapsedMs >= minDelayMs);
    // Rows with no delay must also finish well under 2000 ms, which shows that no hidden delay was
    // added.
    if (minDelayMs == 0)
        QVERIFY(answer.elapsedMs < 2000);
    if (code == -1)
        QVERIFY(answer.body.startsWith("<html>"));
}

// Faults can also be given at start-up as "path=spec" strings in ServerOptions. A separate harness
// is built for this, so m_harness is not affected.
void TestDevServerRobustness::faultsFromTheCommandLine()
{
    ServerOptions options;
    options.faults
        = {QStringLiteral("desktop/session=http:503"), QStringLiteral("user-login=code:42")};
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    QCOMPARE(harness.post(QStringLiteral("desktop/session"), {}).status, 503);
    // The fault on desktop/session does not spread to the sibling desktop/mp_qrcode.
    QCOMPARE(harness.post(QStringLiteral("desktop/mp_qrcode"), {}).code(), 0);

    // A fault that asks for HTTP 200 is refused at start-up, so start() must fail.
    ServerOptions wrong;
    wrong.faults = {QStringLiteral("desktop/session=http:200")};
    DevServerHarness refused(wrong);
    // ignoreMessage is registered before start(), so the expected warning does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the server did not start"_s));
    QVERIFY(!refused.start());
}

// Installs a fault directly on the server object and then removes it over HTTP. Fault::parse is
// dereferenced without a check, so the spec given there must parse.
void TestDevServerRobustness::faultsCanBeCleared()
{
    m_harness->server().faults().set(
        QStringLiteral("reminder-crud"), *Fault::parse(QStringLiteral("http:503")));
    QCOMPARE(m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .status,
        503);
    const HttpAnswer listed = m_harness->request("GET", QStringLiteral("/admin/faults"));
    // The fault list maps each path to its spec text as a JSON object.
    QCOMPARE(listed.data().toObject(), (QJsonObject {{u"reminder-crud"_s, u"http:503"_s}}));
    // A body with a path but no spec clears that path's fault.
    const HttpAnswer cleared = m_harness->request("POST", QStringLiteral("/admin/fault"),
        R"({"path":"reminder-crud"})", {{"Content-Type", "application/json"}});
    QCOMPARE(cleared.code(), 0);
    QCOMPARE(m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .status,
        200);
    // An unparsable spec answers 400 and leaves no fault behind, which the next stats request
    // returning 200 confirms.
    const HttpAnswer bad = m_harness->request("POST", QStringLiteral("/admin/fault"),
        R"({"path":"reminder-crud","spec":"explode"})", {{"Content-Type", "application/json"}});
    QCOMPARE(bad.code(), 400);
    QCOMPARE(m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .status,
        200);
}

// The admin endpoint refuses a form-encoded body with 415 and a Host header that does not name
// this machine with 421. The final 200 shows neither request installed the "*" fault.
void TestDevServerRobustness::adminNeedsJsonAndThisMachine()
{
    const QByteArray body = R"({"path":"*","spec":"http:500"})";
    const HttpAnswer form = m_harness->request("POST", QStringLiteral("/admin/fault"), body,
        {{"Content-Type", "application/x-www-form-urlencoded"}});
    QCOMPARE(form.status, 415);
    const HttpAnswer rebound = m_harness->request("POST", QStringLiteral("/admin/fault"), body,
        {{"Content-Type", "application/json"}, {"Host", "attacker.example"}});
    QCOMPARE(rebound.status, 421);
    QCOMPARE(m_harness->post(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, m_token)
                 .status,
        200);
}

// Builds a main() on QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDevServerRobustness)
#include "tst_devserver_robustness.moc"
