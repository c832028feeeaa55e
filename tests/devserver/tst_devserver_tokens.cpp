// Bearer tokens: which calls need one, and what a missing, wrong or revoked token gets.
#include "DevServerHarness.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;

namespace {

// Each value picks how the Authorization header is built, or what is done to the logged-in token,
// before the list call in credentials().
enum class Credential {
    valid,
    none,
    emptyBearer,
    otherScheme,
    unknown,
    revokedByAdmin,
    revokedOnPhone
};

// Sends a reminder-crud list for page 1 with page size 10. A null authorization omits the header
// altogether. This differs from a non-null value such as "Bearer ", which is sent as given.
HttpAnswer listWith(DevServerHarness &harness, const QByteArray &authorization)
{
    QList<QPair<QByteArray, QByteArray>> headers {{"Content-Type", "application/json"}};
    if (!authorization.isNull())
        headers.append({"Authorization", authorization});
    return harness.request("POST", QStringLiteral("/mp/api/reminder-crud"),
        R"({"action":"list","filter":{"page":1,"pageSize":10}})", headers);
}

} // namespace

class TestDevServerTokens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void credentials_data();
    void credentials();
    void everyAccountCallNeedsAToken_data();
    void everyAccountCallNeedsAToken();
    void revokingOneDesktopLeavesTheOthers();
    void tokensAreStoredHashed();
};

// Only the valid row expects HTTP 200; every other way of presenting or losing the token expects
// 401.
void TestDevServerTokens::credentials_data()
{
    QTest::addColumn<Credential>("credential");
    QTest::addColumn<int>("status");

    QTest::newRow("valid") << Credential::valid << 200;
    QTest::newRow("no header") << Credential::none << 401;
    QTest::newRow("Bearer and nothing") << Credential::emptyBearer << 401;
    QTest::newRow("Basic scheme") << Credential::otherScheme << 401;
    QTest::newRow("unknown token") << Credential::unknown << 401;
    QTest::newRow("revoked by the operator") << Credential::revokedByAdmin << 401;
    QTest::newRow("removed on the phone") << Credential::revokedOnPhone << 401;
}

// Each row starts its own harness and logs in once, so a revocation in one row never affects
// another. The header starts as a correct Bearer header, and the switch below replaces it or
// invalidates the token.
void TestDevServerTokens::credentials()
{
    QFETCH(Credential, credential);
    QFETCH(int, status);

    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString token = harness.login();
    QVERIFY(!token.isEmpty());
    QByteArray header = "Bearer " + token.toLatin1();
    switch (credential) {
    case Credential::valid:
        break;
    case Credential::none:
        // A null QByteArray makes listWith leave the header out entirely.
        header = QByteArray();
        break;
    case Credential::emptyBearer:
        header = "Bearer ";
        break;
    case Credential::otherScheme:
        header = "Basic " + token.toLatin1();
        break;
    case Credential::unknown:
        // A well-formed Bearer header carrying a token this harness never issued.
        header = "Bearer " + QByteArray(43, 'A');
        break;
    case Credential::revokedByAdmin: {
        // Revokes through the admin endpoint, sending the token itself in a JSON body. Envelope
        // code 0 means the revocation was accepted.
        const HttpAnswer revoked = harness.request("POST", QStringLiteral("/admin/revoke"),
            R"({"token":")" + token.toLatin1() + R"("})", {{"Content-Type", "application/json"}});
        QCOMPARE(revoked.code(), 0);
        break;
    }
    case Credential::revokedOnPhone: {
        // The single login must have made exactly one device. Its device_id is then posted
        // form-encoded to the phone's revoke page, which answers with a redirect to the removed
        // notice.
        const HttpAnswer devices = harness.request("GET", QStringLiteral("/admin/devices"));
        const QJsonArray list = devices.data().toObject().value(QStringLiteral("list")).toArray();
        QCOMPARE(list.size(), 1);
        const HttpAnswer removed = harness.request("POST", QStringLiteral("/phone/revoke"),
            "device="
                + list.first().toObject().value(QStringLiteral("device_id")).toString().toLatin1(),
            {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(removed.header("Location"), QByteArrayLiteral("/phone?done=removed"));
        break;
    }
    }

    // A 401 answer must not carry an object in its data. A 200 answer must be envelope code 0 with
    // a list array.
    const HttpAnswer answer = listWith(harness, header);
    QCOMPARE(answer.status, status);
    if (status == 401) {
        QVERIFY(!answer.data().isObject());
    } else {
        QCOMPARE(answer.code(), 0);
        QVERIFY(answer.data().toObject().value(QStringLiteral("list")).isArray());
    }
}

// Lists account endpoints under /mp/api/, each with a body it would otherwise accept. user-login
// appears twice, with an empty body and with the notification logs action. The malformed body
// still expects 401, so a missing token is reported even when the JSON cannot be parsed.
void TestDevServerTokens::everyAccountCallNeedsAToken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("desktop") << "desktop"
                             << QByteArray(R"({"action":"mp_scheme","page":"p","query":""})");
    QTest::newRow("user-login") << "user-login" << QByteArray("{}");
    QTest::newRow("logs") << "user-login"
                          << QByteArray(R"({"action":"get_notification_logs","page":1})");
    QTest::newRow("membership") << "membership" << QByteArray(R"({"action":"status"})");
    QTest::newRow("checkin") << "checkin" << QByteArray(R"({"action":"checkin"})");
    QTest::newRow("reminder-crud") << "reminder-crud" << QByteArray(R"({"action":"stats"})");
    QTest::newRow("apps") << "apps" << QByteArray(R"({"action":"mine"})");
    QTest::newRow("malformed body") << "apps" << QByteArray("{not json");
}

// No Authorization header is sent. Both the HTTP status and the envelope code must be 401, with
// the fixed re-login message.
void TestDevServerTokens::everyAccountCallNeedsAToken()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    DevServerHarness harness;
    QVERIFY(harness.start());
    const HttpAnswer answer = harness.request(
        "POST", QStringLiteral("/mp/api/") + path, body, {{"Content-Type", "application/json"}});
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.code(), 401);
    QCOMPARE(answer.msg(), QStringLiteral("登录已失效，请重新扫码"));
}

// Two logins on one harness give distinct tokens. revokeToken reports true the first time and
// false for a token already revoked. Revoking the first token must leave the second able to call
// user-login.
void TestDevServerTokens::revokingOneDesktopLeavesTheOthers()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString first = harness.login();
    const QString second = harness.login();
    QVERIFY(first != second);
    QVERIFY(harness.server().tokens().revokeToken(first));
    QVERIFY(!harness.server().tokens().revokeToken(first)); // once only
    QCOMPARE(harness.post(QStringLiteral("user-login"), {}, first).status, 401);
    QCOMPARE(harness.post(QStringLiteral("user-login"), {}, second).status, 200);
}

// After one login and one authenticated call, the harness is stopped so its files are read once it
// is done with them. The data file is read along with any -wal and -journal companions; files that
// fail to open are skipped. The size check keeps the test from passing on an empty or missing
// file. Neither the token nor its first 16 characters may appear in the bytes.
void TestDevServerTokens::tokensAreStoredHashed()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString token = harness.login();
    QCOMPARE(harness.post(QStringLiteral("user-login"), {}, token).status, 200);
    harness.stop();
    QByteArray everything;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(harness.dataFile() + suffix);
        if (file.open(QIODevice::ReadOnly))
            everything += file.readAll();
    }
    QVERIFY(everything.size() > 1000);
    QVERIFY(!everything.contains(token.toLatin1()));
    QVERIFY(!everything.contains(token.left(16).toLatin1()));
}

QTEST_GUILESS_MAIN(TestDevServerTokens)
#include "tst_devserver_tokens.moc"
