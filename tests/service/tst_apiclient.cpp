// The transport against a real HTTP server on 127.0.0.1: request shape, status and envelope
// handling, the log lines, and the one-time standby failover.
#include "AwaitTask.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"

#include "service/APIClient.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tokala;
using namespace tokala::test;

namespace {

// A strict record for the tests: {"name": string}.
struct Probe final {
    // The single required field the test server's answers are checked against.
    QString name;

    // Strict decoding: the value must be an object with a string name. Either failure is passed on
    // unchanged through unexpected.
    static json::Decoded<Probe> fromJson(const QJsonValue &value)
    {
        const json::Decoded<QJsonObject> object = json::requireObject(value);
        if (!object)
            return unexpected(object.error());
        json::Decoded<QString> name = json::requireString(*object, QLatin1StringView("name"));
        if (!name)
            return unexpected(name.error());
        return Probe {*name};
    }
};

// The operation path that the client appends to each base.
const QString probePath = QStringLiteral("probe");

// Folds a result into one comparable string. The "value:" prefix keeps a success apart from any
// error text.
QString outcomeText(const APIResult<Probe> &result)
{
    return result ? QStringLiteral("value:") + result->name : result.error().text();
}

QString outcomeText(const APIResult<void> &result)
{
    return result ? QStringLiteral("ok") : result.error().text();
}

// How StreamingServer answers.
enum class Stream {
    announcedTooLarge, // a Content-Length far beyond the limit, then a trickle and silence
    endless, // chunk after chunk without a length, never ending
    exactlyAtTheLimit, // a valid answer of exactly the limit's size
};

// How much more than the limit the endless stream sends at most.
constexpr qint64 streamBudget = 32 * 1024 * 1024;

// An HTTP server on 127.0.0.1 that answers every request with a stream of the given shape and
// counts what it wrote; it sees the client hang up.
class StreamingServer final : public QObject
{
public:
    // Each accepted socket becomes m_socket, so the latest connection is the one answered.
    // bytesWritten drives more, which keeps the endless stream going one chunk at a time.
    StreamingServer(Stream shape, qint64 limit)
        : m_shape(shape)
        , m_limit(limit)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, &StreamingServer::answer);
                connect(socket, &QTcpSocket::disconnected, this, [this] { m_hungUp = true; });
                connect(socket, &QTcpSocket::bytesWritten, this, &StreamingServer::more);
            }
        });
    }

    // Listens on loopback at a port the system chooses.
    [[nodiscard]] bool start() { return m_server.listen(QHostAddress::LocalHost); }
    [[nodiscard]] QString base() const
    {
        // The base carries the same path prefix the loopback servers use.
        return QStringLiteral("http://127.0.0.1:%1/mp/api").arg(m_server.serverPort());
    }
    [[nodiscard]] bool hungUp() const { return m_hungUp; }

private:
    // m_written counts what write accepted; more compares it with the budget.
    void send(const QByteArray &bytes) { m_written += m_socket->write(bytes); }

    void answer()
    {
        // The request is drained but not parsed. m_answered keeps a request that arrives in
        // several reads from being answered twice.
        m_socket->readAll();
        if (m_answered)
            return;
        m_answered = true;
        switch (m_shape) {
        case Stream::announcedTooLarge:
            // The header announces 2147483648 bytes (2 GiB) but only 1024 follow. A client that
            // waits for the full length would hang, so passing needs an early refusal based on
            // size.
            send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                 "Content-Length: 2147483648\r\n\r\n");
            send(QByteArray(1024, ' '));
            break;
        case Stream::endless:
            send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n");
            // Writes the first chunk. Later chunks follow from bytesWritten.
            more();
            break;
        case Stream::exactlyAtTheLimit: {
            QByteArray body = R"({"code":0,"data":{"name":"full"}})";
            // Pads with spaces, which JSON allows after a value, to exactly m_limit bytes. With a
            // 1 MiB limit, the 33-byte object gets 1048543 spaces.
            body.append(QByteArray(m_limit - body.size(), ' '));
            send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n");
            send(body);
            break;
        }
        }
    }

    // The endless stream writes its next chunk whenever the last one has left. Past what the
    // check below allows it goes quiet without ending, so that a client that never gives up
    // times out instead of passing: how quickly Qt's network thread acts on an abort is not
    // ours to test.
    void more()
    {
        constexpr int chunk = 64 * 1024;
        // Writes only for the endless shape, only while the socket exists, only once the previous
        // chunk has fully left, and only until the budget past the limit is used.
        if (m_shape != Stream::endless || !m_socket || m_socket->bytesToWrite() > 0
            || m_written >= m_limit + streamBudget)
            return;
        // Chunked framing: the size in hex on its own line, the data, then CRLF. 64 KiB is
        // announced as 10000.
        send(QByteArray::number(chunk, 16) + "\r\n" + QByteArray(chunk, ' ') + "\r\n");
    }

    QTcpServer m_server;
    // A QPointer, so it reads null once the socket object is destroyed, which more checks before
    // writing.
    QPointer<QTcpSocket> m_socket;
    Stream m_shape;
    qint64 m_limit;
    qint64 m_written = 0;
    bool m_answered = false;
    bool m_hungUp = false;
};

} // namespace

// Runs APIClient against two loopback servers, a primary and a standby, and inspects what each
// received.
class TestAPIClient final : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_primary;
    LoopbackHttpServer m_standby;

    // The lambda captures both bases by value and builds ServiceBases from them each time it is
    // called.
    [[nodiscard]] APIClient clientWith(
        QString primary, std::optional<QString> standby, APIClient::Timeouts timeouts = {}) const
    {
        return APIClient([=] { return ServiceBases {primary, standby}; }, timeouts);
    }
    [[nodiscard]] QString primaryBase() const { return m_primary.url(QStringLiteral("/mp/api")); }
    [[nodiscard]] QString standbyBase() const { return m_standby.url(QStringLiteral("/mp/api")); }
    // A loopback port the tests expect nothing to listen on, so connecting to it fails.
    [[nodiscard]] static QString closedBase()
    {
        return QStringLiteral("http://127.0.0.1:%1/mp/api").arg(LoopbackHttpServer::closedPort());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_primary.start());
        QVERIFY(m_standby.start());
    }

    // Runs before every test and row. It forgets recorded requests and restores the default
    // answers, so a handler or response set by one test does not reach the next.
    void init()
    {
        m_primary.clearRequests();
        m_standby.clearRequests();
        m_primary.respondWith({200, R"({"code":0,"data":{"name":"primary"}})"});
        m_standby.respondWith({200, R"({"code":0,"data":{"name":"standby"}})"});
    }

    void requestShape_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("authorization"); // empty: no header at all
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("t0k"))
                               << QByteArray("Bearer t0k");
        // An empty token still sends "Bearer " with nothing after it. Only an absent token leaves
        // the header out.
        QTest::newRow("empty token") << std::optional<QString>(QString()) << QByteArray("Bearer ");
        QTest::newRow("no token") << std::optional<QString>() << QByteArray();
    }

    void requestShape()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, authorization);
        const APIClient client = clientWith(primaryBase(), std::nullopt);
        // A nested object and a non-ASCII key check that the body arrives byte for byte as compact
        // JSON.
        const QJsonObject body {{QStringLiteral("action"), QStringLiteral("list")},
            {QStringLiteral("filter"), QJsonObject {{QStringLiteral("page"), 2}}},
            {QStringLiteral("标题"), QStringLiteral("喝水")}};

        const APIResult<Probe> result
            = awaitTask(client.post<Probe>(QStringLiteral("reminder-crud"), body, token));

        QCOMPARE(outcomeText(result), QStringLiteral("value:primary"));
        QCOMPARE(m_primary.requests().size(), 1);
        const RecordedRequest &request = m_primary.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/mp/api/reminder-crud"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(request.headers.value("authorization"), authorization);
        // Compact JSON, exactly the operation's fields and nothing the transport added.
        QCOMPARE(request.body, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QVERIFY(!request.body.contains('\n'));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), body);
    }

    void typedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("kind");

        // Kinds are stored as ints so that -1 can mark a success row.
        const int server = int(APIError::Kind::server);
        const int decoding = int(APIError::Kind::decoding);
        const int unauthorized = int(APIError::Kind::unauthorized);
        const int none = -1;
        QTest::newRow("success") << 200
                                 << QByteArray(R"({"code":0,"msg":"ok","data":{"name":"x"}})")
                                 << "value:x" << none;
        // code 0 with no usable data is a server error naming the code, not a decoding error.
        QTest::newRow("code 0 without data")
            << 200 << QByteArray(R"({"code":0})") << "请求失败（code 0）" << server;
        QTest::newRow("code 0 with null data")
            << 200 << QByteArray(R"({"code":0,"data":null})") << "请求失败（code 0）" << server;
        // A null msg falls back to a generic text carrying the code. A string msg is shown
        // instead.
        QTest::newRow("code 5, msg null")
            << 200 << QByteArray(R"({"code":5,"msg":null})") << "请求失败（code 5）" << server;
        QTest::newRow("code 5 with msg")
            << 200 << QByteArray(R"({"code":5,"msg":"今天已经签到过了"})") << "今天已经签到过了"
            << server;
        QTest::newRow("code 0 with msg but no data")
            << 200 << QByteArray(R"({"code":0,"msg":"空"})") << "空" << server;
        // code 401 inside the envelope is treated exactly like an HTTP 401.
        QTest::newRow("envelope code 401")
            << 200 << QByteArray(R"({"code":401,"msg":"token expired"})")
            << "登录已失效，请重新扫码" << unauthorized;
        QTest::newRow("HTTP 401") << 401 << QByteArray("<html>nope</html>")
                                  << "登录已失效，请重新扫码" << unauthorized;
        // The HTTP status is judged before the body, so a 503 with a valid envelope still fails.
        QTest::newRow("HTTP 503") << 503 << QByteArray(R"({"code":0,"data":{"name":"x"}})")
                                  << "服务暂时不可用（HTTP 503），请稍后重试" << server;
        QTest::newRow("HTTP 404") << 404 << QByteArray() << "服务暂时不可用（HTTP 404），请稍后重试"
                                  << server;
        QTest::newRow("HTML page")
            << 200 << QByteArray("<!DOCTYPE html><html><body>502 Bad Gateway</body></html>")
            << "服务返回了预期外的内容" << decoding;
        QTest::newRow("empty body") << 200 << QByteArray() << "服务返回了预期外的内容" << decoding;
        QTest::newRow("array body")
            << 200 << QByteArray("[1,2]") << "服务返回了预期外的内容" << decoding;
        // The envelope itself is strict: a string or fractional code, or a non-string msg, is a
        // decoding error.
        QTest::newRow("code as string") << 200 << QByteArray(R"({"code":"0","data":{"name":"x"}})")
                                        << "服务返回了预期外的内容" << decoding;
        QTest::newRow("code fractional") << 200 << QByteArray(R"({"code":0.5,"data":{"name":"x"}})")
                                         << "服务返回了预期外的内容" << decoding;
        QTest::newRow("msg not a string")
            << 200 << QByteArray(R"({"code":0,"msg":7,"data":{"name":"x"}})")
            << "服务返回了预期外的内容" << decoding;
        QTest::newRow("data of the wrong shape")
            << 200 << QByteArray(R"({"code":0,"data":{"title":"x"}})") << "服务返回了预期外的内容"
            << decoding;
        // Malformed data in an error answer makes it a decoding error, and the code 3 message is
        // not shown.
        QTest::newRow("bad data in an error answer")
            << 200 << QByteArray(R"({"code":3,"msg":"x","data":[]})") << "服务返回了预期外的内容"
            << decoding;
    }

    void typedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(int, kind);
        m_primary.respondWith({status, body});
        const APIClient client = clientWith(primaryBase(), standbyBase());

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(result), outcome);
        QCOMPARE(result ? -1 : int(result.error().kind()), kind);
        QCOMPARE(m_standby.requests().size(), 0); // only transport failures fail over
    }

    void voidAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("success") << 200 << QByteArray(R"({"code":0})") << "ok";
        // A void call ignores data, whatever its type.
        QTest::newRow("success, data ignored")
            << 200 << QByteArray(R"({"code":0,"data":"anything"})") << "ok";
        // A failed void call without msg shows its own generic text without the code, unlike typed
        // calls.
        QTest::newRow("code 5, msg null")
            << 200 << QByteArray(R"({"code":5,"msg":null})") << "操作失败";
        QTest::newRow("code 5 with msg")
            << 200 << QByteArray(R"({"code":5,"msg":"不行"})") << "不行";
        QTest::newRow("envelope code 401")
            << 200 << QByteArray(R"({"code":401})") << "登录已失效，请重新扫码";
        QTest::newRow("HTTP 401") << 401 << QByteArray() << "登录已失效，请重新扫码";
        QTest::newRow("HTTP 500") << 500 << QByteArray(R"({"code":0})")
                                  << "服务暂时不可用（HTTP 500），请稍后重试";
        QTest::newRow("HTML page")
            << 200 << QByteArray("<html></html>") << "服务返回了预期外的内容";
        QTest::newRow("msg not a string")
            << 200 << QByteArray(R"({"code":0,"msg":false})") << "服务返回了预期外的内容";
    }

    void voidAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        m_primary.respondWith({status, body});
        const APIClient client = clientWith(primaryBase(), standbyBase());
        const LogCapture log;

        const APIResult<void> result
            = awaitTask(client.postVoid(probePath, {}, QStringLiteral("t")));

        QCOMPARE(outcomeText(result), outcome);
        QCOMPARE(log.lines("tokala.api"), QStringList()); // void calls log nothing
        QCOMPARE(m_standby.requests().size(), 0);
    }

    void decodingFailureIsLogged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");

        const QByteArray html = "<html><head><title>502 Bad Gateway</title></head></html>";
        // A body shorter than 200 bytes is logged whole.
        QTest::newRow("short body, logged whole") << html << QString::fromUtf8(html);

        // 199 ASCII bytes, then a three-byte character cut after its first byte at byte 200.
        const QByteArray cut = QByteArray(199, 'a') + QByteArray("中文");
        // The partial character becomes a single replacement character rather than breaking the
        // line.
        QTest::newRow("multi-byte sequence cut at 200")
            << cut
            << QString::fromLatin1(QByteArray(199, 'a')) + QChar(QChar::ReplacementCharacter);

        // Only the first 200 of the 300 bytes appear.
        const QByteArray longBody = QByteArray(150, 'x') + QByteArray(150, 'y');
        QTest::newRow("long body") << longBody << QString::fromLatin1(longBody.left(200));

        // A login answer of an unexpected shape must not put its credentials into the log.
        QTest::newRow("poll answer with a token")
            << QByteArray(R"({"code":0,"data":{"status":"ok","token":"tk-SECRET","device_id":7}})")
            << QStringLiteral(R"({"code":0,"data":{"status":"ok","token":"***","device_id":7}})");
        // Spaces around the colon do not stop the value from being masked.
        QTest::newRow("session answer with a poll secret")
            << QByteArray(R"({"code":0,"data":{"ticket":"T","poll_secret" : "ps-SECRET",)"
                          R"("expires_in":"60"}})")
            << QStringLiteral(
                   R"({"code":0,"data":{"ticket":"T","poll_secret" : "***","expires_in":"60"}})");
        // The masked value runs to the real closing quote, past the escaped one inside it.
        QTest::newRow("escaped quote inside the token")
            << QByteArray("{\"token\":\"tk\\\"SECRET\",\"code\":\"x\"}")
            << QStringLiteral(R"({"token":"***","code":"x"})");
        // A key that only contains "token", with different letter case, is masked too, and so is a
        // numeric value, which is shown as a quoted mask.
        QTest::newRow("token that is not a string")
            << QByteArray(R"({"code":0,"data":{"Access_Token":123456789}})")
            << QStringLiteral(R"({"code":0,"data":{"Access_Token":"***"}})");
        // Masking happens before the cut. The masked text is 194 bytes, under 200, so the closing
        // quote still appears even though the raw value would have been cut mid-way.
        const QByteArray cutToken = QByteArray(180, ' ') + R"({"token":"tk-SECRET-SECRET")";
        QTest::newRow("token cut off by the excerpt")
            << cutToken
            << QString::fromLatin1(QByteArray(180, ' ')) + QStringLiteral(R"({"token":"***")");
    }

    void decodingFailureIsLogged()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_primary.respondWith({200, body});
        const APIClient client = clientWith(primaryBase(), std::nullopt);
        const LogCapture log;

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(result), QStringLiteral("服务返回了预期外的内容"));
        const QStringList lines = log.lines("tokala.api");
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        QVERIFY2(line.startsWith(QStringLiteral("[API] 解析失败 probe：")), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral("  原文前 200 字节：") + shown), qPrintable(line));
        // The decoder's own description sits between the path and the excerpt.
        const qsizetype descriptionLength = line.size()
            - QStringLiteral("[API] 解析失败 probe：").size()
            - QStringLiteral("  原文前 200 字节：").size() - shown.size();
        // Some description must sit between the two fixed parts.
        QVERIFY(descriptionLength > 0);
        // No part of a masked value may appear anywhere in the line.
        QVERIFY2(!line.contains(QStringLiteral("SECRET")), qPrintable(line));
    }

    // The primary base points at the closed port, so every call fails over.
    void standbyAnswersWhenPrimaryIsDown()
    {
        const APIClient client = clientWith(closedBase(), standbyBase());
        const LogCapture log;

        const APIResult<Probe> first = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));
        const APIResult<Probe> second = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(first), QStringLiteral("value:standby"));
        QCOMPARE(outcomeText(second), QStringLiteral("value:standby"));
        // Failover leaves no trace: the second call tried the primary again and fell back again.
        const QString failover = QStringLiteral("[API] 主节点失败(未能连接到服务器。)，降级到热备");
        QCOMPARE(log.lines("tokala.api"), QStringList({failover, failover}));
        QCOMPARE(m_standby.requests().size(), 2);
        QCOMPARE(m_standby.requests().first().path, QStringLiteral("/mp/api/probe"));
    }

    // The standby is switched to a void-shaped answer for this test.
    void voidCallsFailOverSilently()
    {
        m_standby.respondWith({200, R"({"code":0})"});
        const APIClient client = clientWith(closedBase(), standbyBase());
        const LogCapture log;

        const APIResult<void> result
            = awaitTask(client.postVoid(probePath, {}, QStringLiteral("t")));

        QCOMPARE(outcomeText(result), QStringLiteral("ok"));
        QCOMPARE(m_standby.requests().size(), 1);
        // Failover repeats the same request, Authorization header included.
        QCOMPARE(
            m_standby.requests().first().headers.value("authorization"), QByteArray("Bearer t"));
        // Void calls fail over without writing a log line.
        QCOMPARE(log.lines("tokala.api"), QStringList());
    }

    void redirectsStayWithinTheService_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("same origin is followed") << false << QStringLiteral("value:primary");
        QTest::newRow("another origin is refused")
            << true << QStringLiteral("服务器把请求转向了不安全的地址。");
    }

    void redirectsStayWithinTheService()
    {
        QFETCH(bool, elsewhere);
        QFETCH(QString, outcome);
        // The redirect target is either the primary's own base or the standby's, plus /moved.
        const QByteArray target = (elsewhere ? standbyBase() : primaryBase()).toUtf8() + "/moved";
        m_primary.setHandler([target](const RecordedRequest &request) {
            if (request.path.endsWith(QLatin1StringView("/moved")))
                return CannedResponse {200, R"({"code":0,"data":{"name":"primary"}})"};
            // A 307 redirect, which keeps the method and body on the next request.
            return CannedResponse {.status = 307, .location = target};
        });
        const APIClient client = clientWith(primaryBase(), std::nullopt);

        const APIResult<Probe> result
            = awaitTask(client.post<Probe>(probePath, {}, QStringLiteral("tk-SECRET")));

        QCOMPARE(outcomeText(result), outcome);
        // The token and the body never reach a server other than the one asked.
        QCOMPARE(m_standby.requests().size(), 0);
        // A same-origin redirect costs two primary requests. A refused one stops after the first.
        QCOMPARE(m_primary.requests().size(), elsewhere ? 1 : 2);
    }

    void bothDownGivesTheStandbysError()
    {
        // The standby base contains a space and is invalid. When both fail, the error returned is
        // the standby's, not the primary's.
        const APIClient client = clientWith(closedBase(), QStringLiteral("http://exa mple/mp/api"));

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QVERIFY(!result);
        QVERIFY(result.error().isNetwork());
        QCOMPARE(result.error().text(), QStringLiteral("地址不合法：http://exa mple/mp/api/probe"));
    }

    void noStandbyKeepsTheNetworkError()
    {
        // With no standby there is no failover, and nothing is logged.
        const APIClient client = clientWith(closedBase(), std::nullopt);
        const LogCapture log;

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QVERIFY(!result);
        QVERIFY(result.error().isNetwork());
        QCOMPARE(result.error().text(), QStringLiteral("未能连接到服务器。"));
        QCOMPARE(log.lines("tokala.api"), QStringList());
    }

    void invalidPrimaryAddressFailsOver()
    {
        // An invalid primary base counts as a transport failure and fails over. The log shows the
        // joined address.
        const APIClient client = clientWith(QStringLiteral("not a url"), standbyBase());
        const LogCapture log;

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(result), QStringLiteral("value:standby"));
        QCOMPARE(log.lines("tokala.api"),
            QStringList(
                QStringLiteral("[API] 主节点失败(地址不合法：not a url/probe)，降级到热备")));
    }

    void trailingSlashIsNotNormalised()
    {
        // The base and path are joined with a slash and no normalising, so a trailing slash
        // doubles it.
        const APIClient client = clientWith(primaryBase() + u'/', std::nullopt);

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(result), QStringLiteral("value:primary"));
        QCOMPARE(m_primary.requests().first().path, QStringLiteral("/mp/api//probe"));
    }

    void slowAnswerTimesOut()
    {
        // The server answers only after 3000 ms.
        m_primary.respondWith(
            {200, R"({"code":0,"data":{"name":"late"}})", "application/json", 3000});
        // The 300 ms value is shorter than the server's delay, and the result below is the timeout
        // error.
        const APIClient client = clientWith(primaryBase(), std::nullopt, {15'000, 300});

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QVERIFY(!result);
        QVERIFY(result.error().isNetwork());
        QCOMPARE(result.error().text(), QStringLiteral("请求超时。"));
    }

    void connectionDroppedIsANetworkError()
    {
        m_primary.respondWith({200, {}, "application/json", 0, true});
        const APIClient client = clientWith(primaryBase(), standbyBase());

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        // A dropped connection is a transport failure, so the standby answers.
        QCOMPARE(outcomeText(result), QStringLiteral("value:standby"));
    }

    void answerSizeIsCapped_data()
    {
        QTest::addColumn<Stream>("shape");
        QTest::addColumn<QString>("outcome");

        const QString tooLarge = QStringLiteral("服务返回的内容太大，已停止接收");
        QTest::newRow("announced as 2 GiB") << Stream::announcedTooLarge << tooLarge;
        QTest::newRow("endless stream") << Stream::endless << tooLarge;
        QTest::newRow("exactly at the limit")
            << Stream::exactlyAtTheLimit << QStringLiteral("value:full");
    }

    // An answer larger than any real one is abandoned as it arrives, whatever its length says,
    // and the connection is closed: never read whole, never waited out.
    void answerSizeIsCapped()
    {
        QFETCH(Stream, shape);
        QFETCH(QString, outcome);
        // A 1 MiB limit, passed as the client's third constructor argument below.
        constexpr qint64 limit = 1024 * 1024;
        StreamingServer server(shape, limit);
        QVERIFY(server.start());
        const APIClient client(
            [base = server.base()] {
                return ServiceBases {base, std::nullopt};
            },
            {}, limit);

        const APIResult<Probe> result = awaitTask(client.post<Probe>(probePath, {}, std::nullopt));

        QCOMPARE(outcomeText(result), outcome);
        if (!result) {
            // A transport failure like any other.
            QVERIFY(result.error().isNetwork());
            // QTRY_VERIFY keeps polling, so the client must close the connection itself, not
            // merely stop reading.
            QTRY_VERIFY(server.hungUp());
        }
    }

    void callOutlivesItsClient()
    {
        // The 200 ms delay keeps the request in flight while the client is destroyed.
        m_primary.respondWith(
            {200, R"({"code":0,"data":{"name":"late"}})", "application/json", 200});
        auto client = std::make_unique<APIClient>([base = primaryBase()] {
            return ServiceBases {base, std::nullopt};
        });
        QCoro::Task<APIResult<Probe>> call = client->post<Probe>(probePath, {}, std::nullopt);
        // The client is gone before the task is awaited, yet the call still completes with the
        // server's answer.
        client.reset();

        const APIResult<Probe> result = awaitTask(std::move(call));

        QCOMPARE(outcomeText(result), QStringLiteral("value:late"));
    }
};

// QTEST_GUILESS_MAIN gives a QCoreApplication, whose event loop the network calls and servers
// need.
QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
