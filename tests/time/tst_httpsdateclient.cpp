// The HTTPS time sources: the two body parsers, one measurement against a loopback HTTP server
// (request shape, status rule, transport errors, timeout, cancellation) and the fallback order.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"
#include "Settle.h"

#include "time/HTTPSDateClient.h"
#include "time/UnixTime.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// "value:<number>" or the failure's message.
QString outcome(const Expected<double, TimeSyncFailure> &result)
{
    // Three decimals keep the text exact enough to compare: 1.5 prints as "value:1.500" and
    // 1733356805 as "value:1733356805.000".
    return result ? QStringLiteral("value:") + QString::number(*result, 'f', 3)
                  : result.error().message;
}

// A success prints "offset" without the number, because the measured value depends on timing; the
// callers that need the value check it with a tolerance.
QString outcome(const HTTPSDateClient::OffsetResult &result)
{
    if (result)
        return QStringLiteral("offset");
    // Cancellation is checked first because std::get on the error variant would throw if it held
    // the cancellation rather than a TimeSyncFailure.
    if (isCancellation(result.error()))
        return QStringLiteral("cancelled");
    return std::get<TimeSyncFailure>(result.error()).message;
}

QString outcome(const TimeSyncOutcome &result)
{
    // A success reads as the source's status text, so fetchFallback rows can tell which origin
    // answered.
    if (result)
        return result->source.statusText();
    if (isCancellation(result.error()))
        return QStringLiteral("cancelled");
    return std::get<TimeSyncFailure>(result.error()).message;
}

// Builds a trace-style body with ts among other keys and a trailing newline; ts is printed with
// three decimals so the parser's result can be compared exactly.
QByteArray traceBody(double ts)
{
    return "fl=29f1\nh=www.cloudflare.com\nip=127.0.0.1\nts=" + QByteArray::number(ts, 'f', 3)
        + "\nvisit_scheme=https\nuag=tokala\nhttp=http/2\nloc=CN\n";
}

// TimeAPI's answer for `instant`, as Beijing wall-clock fields.
QByteArray timeAPIBody(const QDateTime &instant)
{
    // The fields are Beijing wall-clock values, so the parser must take eight hours off to get
    // back to `instant`.
    const QDateTime beijing = instant.toTimeZone(QTimeZone("Asia/Shanghai"));
    // dateTime, timeZone and dstActive are extra keys the parser must ignore, as the "other keys
    // ignored" row checks.
    const QJsonObject object {
        {QStringLiteral("year"), beijing.date().year()},
        {QStringLiteral("month"), beijing.date().month()},
        {QStringLiteral("day"), beijing.date().day()},
        {QStringLiteral("hour"), beijing.time().hour()},
        {QStringLiteral("minute"), beijing.time().minute()},
        {QStringLiteral("seconds"), beijing.time().second()},
        {QStringLiteral("milliSeconds"), beijing.time().msec()},
        {QStringLiteral("dateTime"), beijing.toString(Qt::ISODateWithMs)},
        {QStringLiteral("timeZone"), QStringLiteral("Asia/Shanghai")},
        {QStringLiteral("dstActive"), false},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Glues raw text into the JSON, so rows can write values QJsonObject would not produce verbatim:
// decimals like "2024.0", quoted text, null and integers too large for a double to hold exactly.
QByteArray fields(const char *year, const char *month, const char *day, const char *hour,
    const char *minute, const char *seconds, const char *milliSeconds)
{
    return QByteArray("{\"year\":") + year + ",\"month\":" + month + ",\"day\":" + day
        + ",\"hour\":" + hour + ",\"minute\":" + minute + ",\"seconds\":" + seconds
        + ",\"milliSeconds\":" + milliSeconds + "}";
}

// Status defaults to 200; the text/plain type matches what a trace endpoint returns.
CannedResponse text(QByteArray body, int status = 200)
{
    return {status, std::move(body), QByteArrayLiteral("text/plain")};
}

// An answer that comes long after any deadline of ours.
CannedResponse late(CannedResponse response)
{
    // Three seconds is far beyond the 0.3 s deadline of slowServerTimesOut, so any finished result
    // must come from the timeout or the cancel.
    response.delayMs = 3000;
    return response;
}

// Asks `server` for "/marker" and waits for the answer: whatever was asked of it before has
// reached it by then.
bool roundTrip(const LoopbackHttpServer &server)
{
    QNetworkAccessManager manager;
    // The reply is declared after the manager, so it is destroyed first and never outlives the
    // manager that created it.
    const std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/marker"))))));
    // Returns false if waitUntil gives up before the reply finishes.
    return waitUntil([&] { return reply->isFinished(); });
}

} // namespace

class TestHTTPSDateClient final : public QObject
{
    Q_OBJECT

private:
    // Both servers live for the whole run: they are started once in initTestCase and reset before
    // each case in init.
    LoopbackHttpServer m_cloudflare;
    LoopbackHttpServer m_timeAPI;

    // Keeps the default paths and query of TimeSources but points both origins at the loopback
    // servers.
    [[nodiscard]] TimeSources sources() const
    {
        TimeSources sources;
        sources.cloudflareOrigin = QUrl(m_cloudflare.url());
        sources.timeAPIOrigin = QUrl(m_timeAPI.url());
        return sources;
    }
    // Targets a port on which nothing listens, so a request there ends in connection refused
    // instead of an answer.
    [[nodiscard]] static QUrl closedOrigin()
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cloudflare.start());
        QVERIFY(m_timeAPI.start());
    }

    // Each case starts with no recorded requests and with servers that report the current time, so
    // a case that sets no answer of its own measures an offset near zero.
    void init()
    {
        m_cloudflare.clearRequests();
        m_timeAPI.clearRequests();
        m_cloudflare.respondWith(text(traceBody(UnixTime::now())));
        m_timeAPI.respondWith({200, timeAPIBody(QDateTime::currentDateTimeUtc())});
    }

    // ---- parsers --------------------------------------------------------------------------

    void parseCloudflareTrace_data()
    {
        // Rows pin the trace parser's rules: the first line whose key is exactly "ts" and whose
        // whole value is a finite number wins, and anything else on that line makes it not count.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString missing = QStringLiteral("Cloudflare 时间数据缺失");

        QTest::newRow("real trace")
            << traceBody(1733356805.123) << QStringLiteral("value:1733356805.123");
        QTest::newRow("ts first, no final newline")
            << QByteArray("ts=1733356805.5\nh=x") << QStringLiteral("value:1733356805.500");
        QTest::newRow("ts last, no final newline")
            << QByteArray("h=x\n\n\nts=1733356805.25") << QStringLiteral("value:1733356805.250");
        QTest::newRow("whole seconds")
            << QByteArray("ts=1733356805\n") << QStringLiteral("value:1733356805.000");
        QTest::newRow("exponent") << QByteArray("ts=1.7e9\n")
                                  << QStringLiteral("value:1700000000.000");
        QTest::newRow("empty value, later valid")
            << QByteArray("ts=\nh=x\nts=1733356805.75\n") << QStringLiteral("value:1733356805.750");
        QTest::newRow("not a number, later valid") << QByteArray(
            "ts=soon\nts=12abc\nts=1733356805.125") << QStringLiteral("value:1733356805.125");
        // Only the first valid line is used: 1.5 comes before 2.5, so the result is 1.500.
        QTest::newRow("first valid ts wins")
            << QByteArray("ts=1.5\nts=2.5\n") << QStringLiteral("value:1.500");
        QTest::newRow("empty pieces dropped")
            << QByteArray("=ts=7.25\n") << QStringLiteral("value:7.250");
        // Here the line does not count at all; only a single leading "=" is tolerated, as the row
        // above shows.
        QTest::newRow("second = belongs to the value") << QByteArray("ts==7\n") << missing;
        QTest::newRow("two = in the value") << QByteArray("ts=7=8\n") << missing;
        QTest::newRow("key is case-sensitive") << QByteArray("TS=1733356805\n") << missing;
        QTest::newRow("key with a blank") << QByteArray("ts =1733356805\n") << missing;
        QTest::newRow("value with a blank") << QByteArray("ts= 1733356805\n") << missing;
        // The trailing '\r' stays in the value, so "1733356805\r" is not a number and the whole
        // body reads as missing.
        QTest::newRow("CRLF line ends") << QByteArray("ts=1733356805\r\n") << missing;
        QTest::newRow("not finite") << QByteArray("ts=inf\nts=nan\n") << missing;
        QTest::newRow("no ts line") << QByteArray("fl=1\nh=x\n") << missing;
        QTest::newRow("empty body") << QByteArray() << missing;
        // Invalid UTF-8 gets its own message, distinct from the missing-data one, even though a
        // valid ts line comes first.
        QTest::newRow("not UTF-8")
            << QByteArray("ts=1733356805\n\xff\xfe") << QStringLiteral("Cloudflare 时间数据无效");
    }

    void parseCloudflareTrace()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome(HTTPSDateClient::parseCloudflareTrace(body)), expected);
    }

    void parseTimeAPI_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString invalid = QStringLiteral("TimeAPI 时间数据无效");

        // 2024-12-05 08:00:00.250 in Beijing is 00:00:00.250 UTC.
        QTest::newRow("Beijing morning") << fields("2024", "12", "5", "8", "0", "0", "250")
                                         << QStringLiteral("value:1733356800.250");
        // 07:59:59.999 on 1 January in Beijing is 23:59:59.999 on 31 December UTC, one millisecond
        // before 1704067200.
        QTest::newRow("Beijing day ahead of UTC") << fields("2024", "1", "1", "7", "59", "59",
            "999") << QStringLiteral("value:1704067199.999");
        // 1704067200 plus 59 days (31 + 28) is 1709164800, midnight UTC on 29 February; noon in
        // Beijing is 04:00 UTC, so 1709164800 + 14400 = 1709179200.
        QTest::newRow("leap day") << fields("2024", "2", "29", "12", "0", "0", "0")
                                  << QStringLiteral("value:1709179200.000");
        // Decimals with no fractional part are accepted as whole numbers, while 8.5 below is
        // refused.
        QTest::newRow("whole numbers written as decimals") << fields(
            "2024.0", "12", "5", "8", "0", "0", "250.0") << QStringLiteral("value:1733356800.250");
        // 00:00:05.500 UTC is 1733356800 + 5.5, which shows that the key set written by
        // timeAPIBody parses in full.
        QTest::newRow("other keys ignored")
            << timeAPIBody(QDateTime(QDate(2024, 12, 5), QTime(0, 0, 5, 500), Qt::UTC))
            << QStringLiteral("value:1733356805.500");
        // Only milliSeconds is absent; all seven fields are required.
        QTest::newRow("missing key")
            << QByteArray(R"({"year":2024,"month":12,"day":5,"hour":8,"minute":0,"seconds":0})")
            << invalid;
        QTest::newRow("text value") << fields("\"2024\"", "12", "5", "8", "0", "0", "0") << invalid;
        QTest::newRow("null value") << fields("2024", "12", "5", "null", "0", "0", "0") << invalid;
        QTest::newRow("fraction") << fields("2024", "12", "5", "8.5", "0", "0", "0") << invalid;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << invalid;
        QTest::newRow("array") << QByteArray("[2024,12,5]") << invalid;
        QTest::newRow("empty body") << QByteArray() << invalid;
        QTest::newRow("no such day") << fields("2024", "2", "30", "8", "0", "0", "0") << invalid;
        QTest::newRow("month 13") << fields("2024", "13", "1", "8", "0", "0", "0") << invalid;
        QTest::newRow("hour 24") << fields("2024", "12", "5", "24", "0", "0", "0") << invalid;
        QTest::newRow("negative minute")
            << fields("2024", "12", "5", "8", "-1", "0", "0") << invalid;
        QTest::newRow("1000 ms") << fields("2024", "12", "5", "8", "0", "0", "1000") << invalid;
        // 9300000000000 ms is 9.3e18 ns, above the 64-bit limit of about 9.22e18, so the parser
        // must refuse it rather than wrap.
        QTest::newRow("ms beyond 64-bit nanoseconds")
            << fields("2024", "12", "5", "8", "0", "0", "9300000000000") << invalid;
        QTest::newRow("year beyond any date")
            << fields("900000000000000", "12", "5", "8", "0", "0", "0") << invalid;
    }

    void parseTimeAPI()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(outcome(HTTPSDateClient::parseTimeAPI(body)), expected);
    }

    // ---- one measurement ------------------------------------------------------------------

    void defaultURLs()
    {
        // A default-constructed TimeSources holds the public origins; the "/" in the time zone is
        // sent percent-encoded as %2F.
        const TimeSources defaults;
        QCOMPARE(defaults.cloudflareTraceURL().toEncoded(),
            QByteArray("https://www.cloudflare.com/cdn-cgi/trace"));
        QCOMPARE(defaults.timeAPIURL().toEncoded(),
            QByteArray("https://timeapi.io/api/time/current/zone?timeZone=Asia%2FShanghai"));
    }

    void traceMeasurement()
    {
        // The server claims a time ten seconds ahead, so the offset should be near +10; the 0.5 s
        // tolerance absorbs the loopback round trip.
        m_cloudflare.respondWith(text(traceBody(UnixTime::now() + 10.0)));
        const HTTPSDateClient::OffsetResult result = awaitTask(HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace));
        QVERIFY2(result, qPrintable(outcome(result)));
        QVERIFY2(std::abs(*result - 10.0) < 0.5, qPrintable(QString::number(*result)));

        // Exactly one request is made, with no retry, and it is a GET that asks caches not to
        // serve a stored copy.
        QCOMPARE(m_cloudflare.requests().size(), 1);
        const RecordedRequest &request = m_cloudflare.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/cdn-cgi/trace"));
        QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
    }

    void timeAPIMeasurement()
    {
        // The server runs three seconds behind, so the expected offset is about -3, checked as
        // |result + 3| < 0.5.
        m_timeAPI.respondWith({200, timeAPIBody(QDateTime::currentDateTimeUtc().addSecs(-3))});
        const HTTPSDateClient::OffsetResult result = awaitTask(
            HTTPSDateClient::offset(sources().timeAPIURL(), &HTTPSDateClient::parseTimeAPI));
        QVERIFY2(result, qPrintable(outcome(result)));
        QVERIFY2(std::abs(*result + 3.0) < 0.5, qPrintable(QString::number(*result)));
        QCOMPARE(m_timeAPI.requests().size(), 1);
        QCOMPARE(m_timeAPI.requests().first().path,
            QStringLiteral("/api/time/current/zone?timeZone=Asia%2FShanghai"));
    }

    // Any 2xx status counts, including 203 and 299; other statuses fail before the body is parsed.
    void statusRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200") << 200 << QStringLiteral("offset");
        QTest::newRow("203") << 203 << QStringLiteral("offset");
        QTest::newRow("299") << 299 << QStringLiteral("offset");
        QTest::newRow("404") << 404 << QStringLiteral("HTTPS 服务响应异常");
        QTest::newRow("500") << 500 << QStringLiteral("HTTPS 服务响应异常");
        QTest::newRow("503") << 503 << QStringLiteral("HTTPS 服务响应异常");
    }

    void statusRule()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        // The body is a valid trace even for 404 and 5xx, so a failure can only come from the
        // status.
        m_cloudflare.respondWith(text(traceBody(UnixTime::now()), status));
        const HTTPSDateClient::OffsetResult result = awaitTask(HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace));
        QCOMPARE(outcome(result), expected);
    }

    // A time answer is a few hundred bytes: a trace with a megabyte of padding is not read.
    void oversizedAnswerIsRefused()
    {
        // The valid trace still follows the padding, so the refusal must come from the size limit
        // and not from the parser.
        m_cloudflare.respondWith(
            text(QByteArray(1024 * 1024, 'x') + '\n' + traceBody(UnixTime::now())));
        const HTTPSDateClient::OffsetResult result = awaitTask(HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace));
        QCOMPARE(outcome(result), QStringLiteral("HTTPS 服务返回的内容太大"));
    }

    void parserFailurePropagates()
    {
        // The parser's own message reaches the caller unchanged, not a generic HTTPS error.
        m_cloudflare.respondWith(text("h=x\n"));
        const HTTPSDateClient::OffsetResult result = awaitTask(HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace));
        QCOMPARE(outcome(result), QStringLiteral("Cloudflare 时间数据缺失"));
    }

    void transportFailures_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("expected");
        // The empty canned response is never served: the request goes to the closed port and no
        // server is reached.
        QTest::newRow("connection refused")
            << true << CannedResponse {} << QStringLiteral("连接被拒绝");
        CannedResponse hangUp;
        // The server drops the connection without answering, which surfaces as the
        // interrupted-connection text.
        hangUp.hangUp = true;
        QTest::newRow("hung up") << false << hangUp << QStringLiteral("网络连接已中断。");
    }

    void transportFailures()
    {
        QFETCH(bool, closed);
        QFETCH(CannedResponse, response);
        QFETCH(QString, expected);
        m_cloudflare.respondWith(response);
        TimeSources target = sources();
        if (closed)
            target.cloudflareOrigin = closedOrigin();
        const HTTPSDateClient::OffsetResult result = awaitTask(HTTPSDateClient::offset(
            target.cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace));
        QCOMPARE(outcome(result), expected);
    }

    // A closed port, a network that is down and a timeout each read their own way; the rest
    // keep the program's usual transport texts.
    void transportFailureText_data()
    {
        using E = QNetworkReply::NetworkError;
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << E::ConnectionRefusedError << QStringLiteral("连接被拒绝");
        QTest::newRow("unreachable") << E::UnknownNetworkError << QStringLiteral("网络不可用");
        QTest::newRow("offline") << E::TemporaryNetworkFailureError << QStringLiteral("网络不可用");
        // An abort from the client's own deadline surfaces as OperationCanceledError and must read
        // as a timeout, the same as a socket timeout.
        QTest::newRow("our timeout") << E::OperationCanceledError << QStringLiteral("请求超时。");
        QTest::newRow("socket timeout") << E::TimeoutError << QStringLiteral("请求超时。");
        QTest::newRow("host not found")
            << E::HostNotFoundError << QStringLiteral("未能找到使用指定主机名的服务器。");
        QTest::newRow("hung up") << E::RemoteHostClosedError << QStringLiteral("网络连接已中断。");
    }

    void transportFailureText()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QTEST(HTTPSDateClient::transportFailureText(error), "expected");
    }

    void slowServerTimesOut()
    {
        // With the mock clock installed, the client's 0.3 s deadline advances only through elapse,
        // so the boundary can be stepped to the millisecond.
        const auto clock = MockClock::install(QDateTime::currentDateTimeUtc());
        m_cloudflare.respondWith(late(text(traceBody(UnixTime::now()))));
        // The fourth argument is the timeout in seconds; {} passes an empty cancel token.
        QCoro::Task<HTTPSDateClient::OffsetResult> measurement = HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace, {}, 0.3);
        // Waiting until the server has the request makes sure the deadline timer is running before
        // any clock time passes.
        QTRY_COMPARE(m_cloudflare.requests().size(), 1);
        clock->elapse(299ms);
        QVERIFY(!measurement.isReady());
        // The 300 ms total reaches the deadline exactly, so the deadline counts as soon as it is
        // reached.
        clock->elapse(1ms);
        QVERIFY(measurement.isReady());
        QCOMPARE(outcome(awaitTask(std::move(measurement))), QStringLiteral("请求超时。"));
    }

    void cancellationAbortsRequest()
    {
        const auto clock = MockClock::install(QDateTime::currentDateTimeUtc());
        m_cloudflare.respondWith(late(text(traceBody(UnixTime::now()))));
        CancelToken cancel;
        QCoro::Task<HTTPSDateClient::OffsetResult> measurement = HTTPSDateClient::offset(
            sources().cloudflareTraceURL(), &HTTPSDateClient::parseCloudflareTrace, cancel);
        QTRY_COMPARE(m_cloudflare.requests().size(), 1);
        cancel.cancel();
        // Cancelling only signals; pending events must run for the coroutine to resume and finish.
        runPendingEvents();
        QVERIFY(measurement.isReady()); // with no time passed, long before the answer
        QCOMPARE(outcome(awaitTask(std::move(measurement))), QStringLiteral("cancelled"));
    }

    // ---- the fallback -----------------------------------------------------------------------

    void fetchFallback_data()
    {
        QTest::addColumn<CannedResponse>("cloudflare");
        QTest::addColumn<CannedResponse>("timeAPI");
        QTest::addColumn<bool>("cloudflareClosed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("timeAPIRequests");

        // The trace reports a time 60 s ahead and TimeAPI the current time, so the offset shows
        // which source answered (about 60 or about 0).
        const CannedResponse trace = text(traceBody(UnixTime::now() + 60));
        const CannedResponse api {200, timeAPIBody(QDateTime::currentDateTimeUtc())};
        // A 503 makes Cloudflare fail on its status, which moves the fallback on to TimeAPI.
        const CannedResponse unavailable = text("busy", 503);
        // The sources are replaced by loopback origins, so they go by those: <cloudflare> is the
        // Cloudflare origin asked, <timeAPI> the TimeAPI one.
        QTest::newRow("Cloudflare answers")
            << trace << api << false << QStringLiteral("HTTPS 备用 · <cloudflare>") << 0;
        QTest::newRow("Cloudflare 503, TimeAPI answers")
            << unavailable << api << false << QStringLiteral("HTTPS 备用 · <timeAPI>") << 1;
        // TimeAPI returns 200 with "{}", so its failure comes from the parser; the message lists
        // each source in the order asked, joined by "；".
        QTest::newRow("both fail")
            << unavailable << CannedResponse {200, "{}"} << false
            << QStringLiteral(
                   "HTTPS 备用时间服务无响应：<cloudflare>: HTTPS 服务响应异常；<timeAPI>: TimeAPI "
                   "时间数据无效")
            << 1;
        // The trace is never served because Cloudflare's origin is the closed port.
        QTest::newRow("refused, then 500")
            << trace << CannedResponse {500, "{}"} << true
            << QStringLiteral("HTTPS 备用时间服务无响应：<cloudflare>: 连接被拒绝；<timeAPI>: "
                              "HTTPS 服务响应异常")
            << 1;
    }

    void fetchFallback()
    {
        QFETCH(CannedResponse, cloudflare);
        QFETCH(CannedResponse, timeAPI);
        QFETCH(bool, cloudflareClosed);
        QFETCH(QString, expected);
        QFETCH(int, timeAPIRequests);
        m_cloudflare.respondWith(cloudflare);
        m_timeAPI.respondWith(timeAPI);
        TimeSources target = sources();
        if (cloudflareClosed)
            target.cloudflareOrigin = closedOrigin();
        // The origins are taken as strings before the call, because the expected text and the
        // source names are written with these exact strings.
        const QString cloudflareOrigin = target.cloudflareOrigin.toString();
        const QString timeAPIOrigin = target.timeAPIOrigin.toString();
        const TimeSyncOutcome result = awaitTask(HTTPSDateClient::fetchFallback(target));
        QCOMPARE(outcome(result),
            expected.replace(u"<cloudflare>"_qs, cloudflareOrigin)
                .replace(u"<timeAPI>"_qs, timeAPIOrigin));
        QCOMPARE(m_timeAPI.requests().size(), timeAPIRequests);
        // The offset is checked only for the source that answered: about 60 s for Cloudflare and
        // about 0 for TimeAPI.
        if (result && result->source.name() == cloudflareOrigin)
            QVERIFY(std::abs(result->offset - 60.0) < 0.5);
        if (result && result->source.name() == timeAPIOrigin)
            QVERIFY(std::abs(result->offset) < 0.5);
    }

    void fetchFallbackCancelled()
    {
        const auto clock = MockClock::install(QDateTime::currentDateTimeUtc());
        // The late 503 would send the fallback on to TimeAPI if the cancel were ignored, so a
        // TimeAPI request would show it.
        m_cloudflare.respondWith(late(text("busy", 503)));
        CancelToken cancel;
        QCoro::Task<TimeSyncOutcome> fallback = HTTPSDateClient::fetchFallback(sources(), cancel);
        QTRY_COMPARE(m_cloudflare.requests().size(), 1);
        cancel.cancel();
        runPendingEvents();
        QVERIFY(fallback.isReady());
        QCOMPARE(outcome(awaitTask(std::move(fallback))), QStringLiteral("cancelled"));
        // No further attempt: our own request is the first TimeAPI's server sees.
        QVERIFY(roundTrip(m_timeAPI));
        QCOMPARE(m_timeAPI.requests().size(), 1);
        QCOMPARE(m_timeAPI.requests().first().path, QStringLiteral("/marker"));
    }
};

// Runs under a QCoreApplication without a GUI; the event loop drives the replies and the servers.
QTEST_GUILESS_MAIN(TestHTTPSDateClient)
#include "tst_httpsdateclient.moc"
