// The server answers only requests addressed to it by its own name: a web page whose name has
// been pointed at 127.0.0.1 (DNS rebinding) reaches the port but sends its own name as Host, and
// must not be able to sign in, read reminders, open the phone page or drive the operator side.
#include "DevServerHarness.h"
#include "HostCheck.h"

#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;

namespace {

// Checks the server's Host rule two ways: directly on namesThisServer with a table of header
// values, ports and TLS flags, and end to end through a running DevServerHarness. In the
// end-to-end tests, a request whose Host names another site must get HTTP status 421 and body code
// 421 on the reminder API, session start, phone page, admin and update routes. Data is first
// created under the client's own Host, then read back under a foreign one. secretTitle is the
// reminder title whose presence in a response body shows that data got out.
constexpr auto secretTitle = "银行卡密码提醒";

// With TLS the server gets the test certificate and key from DEVSERVER_TEST_DATA; without it the
// options stay default and the server speaks plain HTTP.
ServerOptions options(bool tls)
{
    ServerOptions options;
    if (tls)
        options.tls = TlsFiles {QStringLiteral(DEVSERVER_TEST_DATA "/localhost-cert.pem"),
            QStringLiteral(DEVSERVER_TEST_DATA "/localhost-key.pem")};
    return options;
}

// "PORT" in a Host template stands for the port the server listens on.
QByteArray hostFor(const QString &pattern, quint16 port)
{
    // The copy is needed because replace works in place and pattern is const; for example
    // "evil.example:PORT" with port 8787 gives "evil.example:8787", and a pattern without "PORT"
    // passes through unchanged.
    return QString(pattern).replace(QStringLiteral("PORT"), QString::number(port)).toLatin1();
}

} // namespace

class TestDevServerHosts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostNames_data();
    void hostNames();
    void apiAnswersOnlyItsOwnName_data();
    void apiAnswersOnlyItsOwnName();
    void everyRouteRefusesAnotherName_data();
    void everyRouteRefusesAnotherName();
};

void TestDevServerHosts::hostNames_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("address and port") << QByteArray("127.0.0.1:8787") << 8787 << false << true;
    QTest::newRow("localhost and port") << QByteArray("localhost:8787") << 8787 << false << true;
    QTest::newRow("upper case") << QByteArray("LocalHost:8787") << 8787 << false << true;
    QTest::newRow("with TLS") << QByteArray("127.0.0.1:8443") << 8443 << true << true;
    QTest::newRow("no port on 80") << QByteArray("127.0.0.1") << 80 << false << true;
    QTest::newRow("no port on 443 with TLS") << QByteArray("localhost") << 443 << true << true;
    QTest::newRow("no port on 443 without TLS") << QByteArray("localhost") << 443 << false << false;
    QTest::newRow("no port on another port") << QByteArray("127.0.0.1") << 8787 << false << false;
    QTest::newRow("another port") << QByteArray("127.0.0.1:8788") << 8787 << false << false;
    QTest::newRow("port with a leading zero")
        << QByteArray("127.0.0.1:08787") << 8787 << false << false;
    QTest::newRow("IPv6 loopback, not listened on")
        << QByteArray("[::1]:8787") << 8787 << false << false;
    QTest::newRow("another name") << QByteArray("evil.example:8787") << 8787 << false << false;
    QTest::newRow("a name that starts like it")
        << QByteArray("localhost.evil.example:8787") << 8787 << false << false;
    QTest::newRow("a name that resolves here")
        << QByteArray("127.0.0.1.nip.io:8787") << 8787 << false << false;
    QTest::newRow("other loopback address")
        << QByteArray("127.0.0.2:8787") << 8787 << false << false;
    QTest::newRow("none") << QByteArray() << 8787 << false << false;
}

void TestDevServerHosts::hostNames()
{
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(bool, accepted);

    // Every port in the table fits in quint16, so the cast from the int column loses nothing.
    QCOMPARE(namesThisServer(host, static_cast<quint16>(port), tls), accepted);
}

void TestDevServerHosts::apiAnswersOnlyItsOwnName_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host"); // empty: the client's own Host header
    QTest::addColumn<bool>("accepted");

    // An empty host leaves the harness's own Host header in place, which must be accepted, with
    // and without TLS.
    QTest::newRow("as the client sends it") << false << QString() << true;
    QTest::newRow("localhost") << false << "localhost:PORT" << true;
    QTest::newRow("rebound name") << false << "evil.example:PORT" << false;
    QTest::newRow("rebound name, no port") << false << "evil.example" << false;
    QTest::newRow("TLS, as the client sends it") << true << QString() << true;
    QTest::newRow("TLS, rebound name") << true << "evil.example:PORT" << false;
}

void TestDevServerHosts::apiAnswersOnlyItsOwnName()
{
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(bool, accepted);

    // Each row starts its own server, so the login and the reminder created below belong to this
    // row alone.
    DevServerHarness harness(options(tls));
    QVERIFY(harness.start());
    const QString token = harness.login();
    QVERIFY(!token.isEmpty());
    // The reminder is created through the normal call path, so a list request that is answered
    // must contain secretTitle in its body.
    QVERIFY(!harness
                 .call(QStringLiteral("reminder-crud"),
                     {{QStringLiteral("action"), QStringLiteral("create")},
                         {QStringLiteral("data"),
                             QJsonObject {{QStringLiteral("type"), QStringLiteral("todo")},
                                 {QStringLiteral("title"), QString::fromUtf8(secretTitle)},
                                 {QStringLiteral("config"),
                                     QJsonObject {{QStringLiteral("date"),
                                         QStringLiteral("2026-05-08")}}}}}},
                     token)
                 .isEmpty());

    // The Authorization header carries a valid token, so between accepted and refused rows the
    // Host header is the only difference.
    QList<QPair<QByteArray, QByteArray>> headers {
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toLatin1()}};
    if (!host.isEmpty())
        headers.append({"Host", hostFor(host, harness.server().port())});
    const HttpAnswer listed = harness.request("POST", QStringLiteral("/mp/api/reminder-crud"),
        R"({"action":"list","filter":{"page":1,"pageSize":10}})", headers);
    // A refusal shows both as HTTP status 421 and as the code in the body, and the body must not
    // carry the reminder title.
    QCOMPARE(listed.status, accepted ? 200 : 421);
    QCOMPARE(listed.body.contains(QByteArray(secretTitle)), accepted);
    if (!accepted)
        QCOMPARE(listed.code(), 421);

    // Nor can such a page start a login that --auto-approve would sign in.
    const HttpAnswer session
        = harness.request("POST", QStringLiteral("/mp/api/desktop/session"), "{}", headers);
    // Session start uses the same headers; when refused, no ticket comes back that could later be
    // approved.
    QCOMPARE(session.status, accepted ? 200 : 421);
    QCOMPARE(session.data().toObject().contains(QStringLiteral("ticket")), accepted);
}

void TestDevServerHosts::everyRouteRefusesAnotherName_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // The rows cover the phone page and its form, admin read and write, the update manifest and
    // package, a service call, the start page and an unknown path, so the name check must come
    // before routing and before the 404 for unknown paths.
    QTest::newRow("phone page") << QByteArray("GET") << "/phone" << QByteArray() << QByteArray();
    QTest::newRow("phone form") << QByteArray("POST") << "/phone/approve"
                                << QByteArray("application/x-www-form-urlencoded")
                                << QByteArray("ticket=x&account=demo");
    QTest::newRow("admin read") << QByteArray("GET") << "/admin/faults" << QByteArray()
                                << QByteArray();
    QTest::newRow("admin write") << QByteArray("POST") << "/admin/fault"
                                 << QByteArray("application/json")
                                 << QByteArray(R"({"path":"*","spec":"http:500"})");
    QTest::newRow("update manifest")
        << QByteArray("GET") << "/mp/api/desktop/latest" << QByteArray() << QByteArray();
    QTest::newRow("update package")
        << QByteArray("GET") << "/mp/api/desktop/packages/a.zip" << QByteArray() << QByteArray();
    QTest::newRow("service call") << QByteArray("POST") << "/mp/api/desktop/mp_qrcode"
                                  << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("start page") << QByteArray("GET") << "/" << QByteArray() << QByteArray();
    QTest::newRow("unknown page") << QByteArray("GET") << "/nowhere" << QByteArray()
                                  << QByteArray();
}

void TestDevServerHosts::everyRouteRefusesAnotherName()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    // Default options, so plain HTTP and no login; the check must refuse even routes that need no
    // token.
    DevServerHarness harness;
    QVERIFY(harness.start());
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    const QByteArray rebound
        = hostFor(QStringLiteral("evil.example:PORT"), harness.server().port());
    const HttpAnswer refused
        = harness.request(method, path, body, headers + decltype(headers) {{"Host", rebound}});
    QCOMPARE(refused.status, 421);
    QCOMPARE(refused.code(), 421);
    // The refused write changed nothing.
    QCOMPARE(
        harness.request("GET", QStringLiteral("/admin/faults")).data().toObject(), QJsonObject());

    // The same request under the client's own Host must not be refused, which shows the 421 came
    // from the name and not from the route; any status other than 0 and 421 passes, since the
    // routes answer differently.
    const HttpAnswer own = harness.request(method, path, body, headers);
    QVERIFY(own.status != 0);
    QVERIFY(own.status != 421);
}

QTEST_GUILESS_MAIN(TestDevServerHosts)
#include "tst_devserver_hosts.moc"
