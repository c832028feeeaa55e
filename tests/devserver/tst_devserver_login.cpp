// QR-code login against the stand-in service: session states, the QR image, the phone page.
#include "Accounts.h"
#include "DevServerHarness.h"
#include "LoginSessions.h"
#include "QrCode.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cstdlib>

using namespace tokala::devserver;
using namespace tokala::devserver::test;

namespace {

// Tests QR-code login end to end. open() starts a session through desktop/session and keeps its
// ticket, poll secret, QR data URL and expires_in, and poll() asks desktop/session/poll, returning
// an empty object on any error. Each Step puts a session into one state, acting through the
// harness's LoginSessions, the clock or a spoilt credential, before a single poll checks the
// status and whether a token comes back. Other tests drive the phone page through its HTTP forms:
// the redirect after approving or rejecting, the Origin check, and how device names are escaped.
// The QR tests decode the PNG and read its modules through dark and hasFinderAt.
enum class Step {
    nothing,
    approve,
    reject,
    expire,
    approveThenExpire,
    wrongSecret,
    unknownTicket,
    pollTwiceAfterApproval
};

struct OpenSession final {
    QString ticket;
    QString secret;
    QString qrcode;
    // Stays -1 when the answer has no expires_in, so a missing value fails the check for 300.
    qint64 expiresIn = -1;
};

// The device name is what the phone page shows, and the escaping test passes its own; when the
// answer has no data, every field comes back empty.
OpenSession open(DevServerHarness &harness, const QString &device = QStringLiteral("书房电脑"))
{
    const HttpAnswer answer = harness.post(QStringLiteral("desktop/session"),
        {{QStringLiteral("device"), device},
            {QStringLiteral("platform"), QStringLiteral("Debian 12.0")}});
    const QJsonObject data = answer.data().toObject();
    return {data.value(QStringLiteral("ticket")).toString(),
        data.value(QStringLiteral("poll_secret")).toString(),
        data.value(QStringLiteral("qrcode")).toString(),
        data.value(QStringLiteral("expires_in")).toInteger(-1)};
}

QJsonObject poll(DevServerHarness &harness, const QString &ticket, const QString &secret)
{
    const HttpAnswer answer = harness.post(QStringLiteral("desktop/session/poll"),
        {{QStringLiteral("ticket"), ticket}, {QStringLiteral("poll_secret"), secret}});
    // Any HTTP or body error yields an empty object, so the status then reads as an empty string
    // and no token is present.
    if (answer.status != 200 || answer.code() != 0)
        return {};
    return answer.data().toObject();
}

QImage decodeDataUrl(const QString &text)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!text.startsWith(prefix))
        return {};
    // Strict decoding gives a result that tests false on any bad base64, so broken text yields a
    // null image rather than a partial one.
    const auto bytes = QByteArray::fromBase64Encoding(
        text.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    return QImage::fromData(*bytes, "PNG");
}

// True when the module at (x, y) of a QR image drawn with 6-pixel modules and a 4-module
// quiet zone is dark.
bool dark(const QImage &image, int x, int y)
{
    // This reads the centre pixel of the module; for example module (0, 0) is read at pixel (27,
    // 27), after 4 quiet modules of 6 pixels and half a module. Grey below 128 counts as dark.
    return qGray(image.pixel((4 + x) * 6 + 3, (4 + y) * 6 + 3)) < 128;
}

// A finder pattern: a dark 7×7 ring, a light 5×5 ring, a dark 3×3 centre.
bool hasFinderAt(const QImage &image, int left, int top)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            // ring is the distance from the centre (3, 3) in the larger of the two axes, 0 to 3,
            // and only ring 2 is light: (0, 0) is dark, (1, 3) light, (3, 3) dark.
            const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
            if (dark(image, left + x, top + y) != (ring != 2))
                return false;
        }
    }
    return true;
}

} // namespace

class TestDevServerLogin final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionStates_data();
    void sessionStates();
    void automaticApproval();
    void qrcodeIsThePhonePage();
    void phonePageApprovesAndRejects();
    void phonePageEscapesWhatClientsSend();
    void phonePageTakesOnlyItsOwnForms_data();
    void phonePageTakesOnlyItsOwnForms();
    void pollWithWrongTypes();
    void miniProgramCodeIsAPng();
};

void TestDevServerLogin::sessionStates_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("token");

    // Only the approved row expects a token; every other outcome reports a status without one.
    QTest::newRow("waiting") << Step::nothing << "pending" << false;
    QTest::newRow("approved") << Step::approve << "ok" << true;
    QTest::newRow("rejected") << Step::reject << "rejected" << false;
    // Exactly 300 s, equal to expires_in, already counts as expired.
    QTest::newRow("past expires_in") << Step::expire << "expired" << false;
    // An approved session not collected within its lifetime turns expired instead of handing out a
    // token.
    QTest::newRow("approved, collected too late") << Step::approveThenExpire << "expired" << false;
    QTest::newRow("wrong poll secret") << Step::wrongSecret << "invalid" << false;
    QTest::newRow("unknown ticket") << Step::unknownTicket << "invalid" << false;
    // The first poll collects the token; a second poll with the same ticket and secret gets
    // invalid, so a token is handed out once only.
    QTest::newRow("token already collected") << Step::pollTwiceAfterApproval << "invalid" << false;
}

void TestDevServerLogin::sessionStates()
{
    QFETCH(Step, step);
    QFETCH(QString, status);
    QFETCH(bool, token);

    DevServerHarness harness;
    QVERIFY(harness.start());
    OpenSession session = open(harness);
    QVERIFY(!session.ticket.isEmpty());
    QVERIFY(session.secret.size() >= 40);
    QCOMPARE(session.expiresIn, 300);

    switch (step) {
    case Step::nothing:
        break;
    case Step::approve:
    case Step::pollTwiceAfterApproval:
        // The test expects approve and reject to return a value that tests false on success, hence
        // the negation.
        QVERIFY(!harness.server().sessions().approve(session.ticket, QStringLiteral("demo")));
        if (step == Step::pollTwiceAfterApproval)
            QCOMPARE(poll(harness, session.ticket, session.secret)
                         .value(QStringLiteral("status"))
                         .toString(),
                QStringLiteral("ok"));
        break;
    case Step::reject:
        QVERIFY(!harness.server().sessions().reject(session.ticket));
        break;
    case Step::expire:
        harness.clock().advanceSeconds(300);
        break;
    case Step::approveThenExpire:
        QVERIFY(!harness.server().sessions().approve(session.ticket, QStringLiteral("demo")));
        harness.clock().advanceSeconds(301);
        break;
    case Step::wrongSecret:
        // This flips the first character between A and B, so the secret differs in exactly one
        // character whatever it held.
        session.secret[0]
            = session.secret[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        break;
    case Step::unknownTicket:
        session.ticket = QStringLiteral("no-such-ticket");
        break;
    }

    const QJsonObject answer = poll(harness, session.ticket, session.secret);
    QCOMPARE(answer.value(QStringLiteral("status")).toString(), status);
    QCOMPARE(answer.contains(QStringLiteral("token")), token);
    if (token) {
        const QString issued = answer.value(QStringLiteral("token")).toString();
        // The token must also work: user-login with it must answer status 200 and code 0.
        QVERIFY(issued.size() >= 40);
        QVERIFY(!answer.value(QStringLiteral("device_id")).toString().isEmpty());
        // The fresh token works.
        const HttpAnswer me = harness.post(QStringLiteral("user-login"), {}, issued);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.code(), 0);
    }
}

void TestDevServerLogin::automaticApproval()
{
    ServerOptions options;
    // Polls show pending at 0 s and at 2 s and ok at 3 s, so approval comes when exactly
    // autoApproveSeconds have passed.
    options.autoApproveSeconds = 3;
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    const OpenSession session = open(harness);
    QCOMPARE(
        poll(harness, session.ticket, session.secret).value(QStringLiteral("status")).toString(),
        QStringLiteral("pending"));
    harness.clock().advanceSeconds(2);
    QCOMPARE(
        poll(harness, session.ticket, session.secret).value(QStringLiteral("status")).toString(),
        QStringLiteral("pending"));
    harness.clock().advanceSeconds(1);
    const QJsonObject answer = poll(harness, session.ticket, session.secret);
    QCOMPARE(answer.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    // Approved for the demo account.
    QVERIFY(harness.server().accounts().byAccount(QStringLiteral("demo")).has_value());
    const HttpAnswer me = harness.post(
        QStringLiteral("user-login"), {}, answer.value(QStringLiteral("token")).toString());
    QCOMPARE(me.data().toObject().value(QStringLiteral("_id")).toString(),
        harness.server().accounts().byAccount(QStringLiteral("demo"))->id);
}

void TestDevServerLogin::qrcodeIsThePhonePage()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const OpenSession session = open(harness);
    const QImage image = decodeDataUrl(session.qrcode);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), image.height());
    // The width is a whole number of 6-pixel modules. Subtracting 8 removes the two 4-module quiet
    // zones: a 29-module code is 37 × 6 = 222 pixels, and 222 / 6 − 8 = 29. At least 21 modules is
    // the smallest QR size.
    QCOMPARE(image.width() % 6, 0);
    const int modules = image.width() / 6 - 8;
    QVERIFY(modules >= 21);
    // Finder patterns sit in three corners and never in the bottom right, which also checks that
    // the module size and quiet zone are read right.
    QVERIFY(hasFinderAt(image, 0, 0));
    QVERIFY(hasFinderAt(image, modules - 7, 0));
    QVERIFY(hasFinderAt(image, 0, modules - 7));
    QVERIFY(!hasFinderAt(image, modules - 7, modules - 7));

    // It is exactly the code of this session's phone page address.
    QUrl phone(harness.origin() + QStringLiteral("/phone"));
    phone.setQuery(QUrlQuery {{QStringLiteral("ticket"), session.ticket}});
    const QImage expected
        = QImage::fromData(qrcode::png(phone.toString(QUrl::FullyEncoded)), "PNG");
    QVERIFY(!expected.isNull());
    QCOMPARE(image.convertToFormat(QImage::Format_Grayscale8),
        expected.convertToFormat(QImage::Format_Grayscale8));
    const QImage other
        = QImage::fromData(qrcode::png(harness.origin() + QStringLiteral("/phone")), "PNG");
    // The address without the ticket gives a different image, so the ticket really is encoded.
    QVERIFY(image.convertToFormat(QImage::Format_Grayscale8)
        != other.convertToFormat(QImage::Format_Grayscale8));

    // And that page shows the session.
    const HttpAnswer page
        = harness.request("GET", QStringLiteral("/phone?ticket=") + session.ticket);
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("书房电脑")));
    // The page shows the device name sent with open() and carries the ticket for its forms.
    QVERIFY(page.body.contains(session.ticket.toLatin1()));
}

void TestDevServerLogin::phonePageApprovesAndRejects()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const OpenSession approved = open(harness);
    const OpenSession rejected = open(harness);
    const QList<QPair<QByteArray, QByteArray>> form {
        {"Content-Type", "application/x-www-form-urlencoded"}};

    const HttpAnswer yes = harness.request("POST", QStringLiteral("/phone/approve"),
        "ticket=" + QUrl::toPercentEncoding(approved.ticket) + "&account=alice", form);
    // A form answer redirects with 303, and the Location tells the phone what happened.
    QCOMPARE(yes.status, 303);
    QCOMPARE(yes.header("Location"), QByteArrayLiteral("/phone?done=approved"));
    const HttpAnswer no = harness.request("POST", QStringLiteral("/phone/reject"),
        "ticket=" + QUrl::toPercentEncoding(rejected.ticket), form);
    QCOMPARE(no.status, 303);

    const QJsonObject ok = poll(harness, approved.ticket, approved.secret);
    QCOMPARE(ok.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    QCOMPARE(
        poll(harness, rejected.ticket, rejected.secret).value(QStringLiteral("status")).toString(),
        QStringLiteral("rejected"));
    // Approved for the account named on the page.
    const HttpAnswer me = harness.post(
        QStringLiteral("user-login"), {}, ok.value(QStringLiteral("token")).toString());
    // The token belongs to the account named in the form, which must exist after approval.
    QCOMPARE(me.data().toObject().value(QStringLiteral("_id")).toString(),
        harness.server().accounts().byAccount(QStringLiteral("alice"))->id);

    // Answering again, or for an unknown ticket, changes nothing.
    const HttpAnswer again = harness.request("POST", QStringLiteral("/phone/approve"),
        "ticket=" + QUrl::toPercentEncoding(rejected.ticket), form);
    // Approving a ticket already rejected redirects to done=gone and leaves the session rejected.
    QCOMPARE(again.header("Location"), QByteArrayLiteral("/phone?done=gone"));
    QCOMPARE(
        poll(harness, rejected.ticket, rejected.secret).value(QStringLiteral("status")).toString(),
        QStringLiteral("rejected"));
    // A bad account name is refused.
    const OpenSession third = open(harness);
    const HttpAnswer bad = harness.request("POST", QStringLiteral("/phone/approve"),
        "ticket=" + QUrl::toPercentEncoding(third.ticket) + "&account=%3Cscript%3E", form);
    // An account name with markup is refused with done=badaccount, and the session stays pending
    // so the phone can answer again.
    QCOMPARE(bad.header("Location"), QByteArrayLiteral("/phone?done=badaccount"));
    QCOMPARE(poll(harness, third.ticket, third.secret).value(QStringLiteral("status")).toString(),
        QStringLiteral("pending"));
}

void TestDevServerLogin::phonePageEscapesWhatClientsSend()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString device = QStringLiteral("Tom's \"PC\" & <img src=x onerror=alert(1)>");
    open(harness, device);
    // The bare /phone page must also show the device text sent above.
    const HttpAnswer page = harness.request("GET", QStringLiteral("/phone"));
    QCOMPARE(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(!html.contains(QStringLiteral("<img")));
    QVERIFY(!html.contains(QStringLiteral("Tom's")));
    // Quote, double quote and ampersand come out as entities, so the device text cannot close an
    // attribute or open a tag.
    QVERIFY(html.contains(QStringLiteral("Tom&#39;s &quot;PC&quot; &amp;")));
    // The page is only for this machine's own names.
    const HttpAnswer rebound
        = harness.request("GET", QStringLiteral("/phone"), {}, {{"Host", "evil.example:80"}});
    // The Host port is 80 while the server listens elsewhere, so this refusal also follows from
    // the port rule.
    QCOMPARE(rebound.status, 421);
}

void TestDevServerLogin::phonePageTakesOnlyItsOwnForms_data()
{
    QTest::addColumn<QString>("origin"); // "ORIGIN": the server's own origin
    QTest::addColumn<QString>("status");

    // A request with no Origin is accepted; a page from another site, from another port on this
    // host, or from a sandboxed frame ("null") is answered 403 and leaves the session pending.
    QTest::newRow("no Origin (a script)") << QString() << "ok";
    QTest::newRow("the page itself") << "ORIGIN"
                                     << "ok";
    QTest::newRow("another site") << "https://attacker.example"
                                  << "pending";
    QTest::newRow("another port here") << "http://127.0.0.1:1"
                                       << "pending";
    QTest::newRow("sandboxed page") << "null"
                                    << "pending";
}

void TestDevServerLogin::phonePageTakesOnlyItsOwnForms()
{
    QFETCH(QString, origin);
    QFETCH(QString, status);

    DevServerHarness harness;
    QVERIFY(harness.start());
    const OpenSession session = open(harness);
    QList<QPair<QByteArray, QByteArray>> headers {
        {"Content-Type", "application/x-www-form-urlencoded"}};
    if (!origin.isEmpty())
        headers.append(
            {"Origin", (origin == QLatin1String("ORIGIN") ? harness.origin() : origin).toLatin1()});
    const HttpAnswer answer = harness.request("POST", QStringLiteral("/phone/approve"),
        "ticket=" + QUrl::toPercentEncoding(session.ticket) + "&account=demo", headers);
    QCOMPARE(answer.status, status == QLatin1String("ok") ? 303 : 403);
    QCOMPARE(
        poll(harness, session.ticket, session.secret).value(QStringLiteral("status")).toString(),
        status);
}

void TestDevServerLogin::pollWithWrongTypes()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const HttpAnswer answer = harness.post(QStringLiteral("desktop/session/poll"),
        {{QStringLiteral("ticket"), 5}, {QStringLiteral("poll_secret"), QJsonArray()}});
    // Wrong JSON types still get HTTP 200; the error shows as body code 400 with a message naming
    // ticket.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), 400);
    QVERIFY(answer.msg().contains(QStringLiteral("ticket")));
}

void TestDevServerLogin::miniProgramCodeIsAPng()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    // The empty request body suffices; the answer carries the code as a PNG data URL, read with
    // the same 6-pixel module layout as the session QR.
    const HttpAnswer answer = harness.post(QStringLiteral("desktop/mp_qrcode"), {});
    QCOMPARE(answer.code(), 0);
    const QImage image
        = decodeDataUrl(answer.data().toObject().value(QStringLiteral("qrcode")).toString());
    QVERIFY(!image.isNull());
    QVERIFY(hasFinderAt(image, 0, 0));
}

QTEST_GUILESS_MAIN(TestDevServerLogin)
#include "tst_devserver_login.moc"
