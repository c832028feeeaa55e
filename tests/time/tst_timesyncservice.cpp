// The time sync service: the candidate hosts, and `synchronize` with injected queries — strictly in
// order, the first answer ends the search, cancellation stops everything, and a total failure
// gives one log line and the fixed text. Ends with a run against real sockets on 127.0.0.1.
#include "AwaitTask.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"
#include "NtpTestServers.h"
#include "Settle.h"

#include "time/TimeSyncService.h"

#include <QTest>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The hosts a default-constructed TimeSources lists; serviceFor uses them unless a test passes its
// own list, and the ntpCandidates rows compare against slices of this list.
const QStringList defaultHosts = TimeSources {}.ntpHosts;
// A fixed instant installed on the MockClock, so a timer only fires when a test calls
// clock->elapse and never on wall time.
const QDateTime start(QDate(2024, 12, 5), QTime(0, 0, 5), Qt::UTC);

// What the injected queries answer and what they were asked. Scripts for SNTP are, per call:
// "ok:<offset>", "timeout", "refused", "network", "invalid", "cancel" (answers with cancellation),
// "cancel-token" (cancels the caller's token and reports a timeout), "wait" (waits a minute, or
// until cancelled). The others answer on the next turn of the event loop.
struct Script final {
    // One entry per query, chosen by how many queries came before: the n-th query takes ntp[n],
    // and any query past the end of the list answers as "timeout".
    QStringList ntp;
    // Read on each HTTPS query; any value other than "ok" or "cancel", the empty string included,
    // gives the failure.
    QString https; // "ok", "fail" or "cancel"
    // Every query appends here before it suspends, so a query cancelled mid-wait is still
    // recorded. SNTP entries read "host@timeout" and the fallback's read "https".
    QStringList calls;
};

// Turns one script step into a result. "ok:<n>" parses what follows the three-character prefix, so
// "ok:-1.5" gives -1.5; any step not matched here, "wait" after its sleep included, ends as a
// timeout.
NTPResult ntpAnswer(const QString &step, const CancelToken &cancel)
{
    if (step.startsWith(u"ok:"))
        return step.mid(3).toDouble();
    if (step == u"refused")
        return unexpected(NTPError::refused(QStringLiteral("Connection refused")));
    if (step == u"network")
        return unexpected(NTPError::network(QStringLiteral("Network unreachable")));
    if (step == u"invalid")
        return unexpected(NTPError::invalidResponse(QStringLiteral("stratum 无效")));
    if (step == u"cancel")
        return unexpected(Cancelled {});
    // The token is cancelled but a timeout is still returned, so the service can only see the
    // cancellation on the token itself, not in the result.
    if (step == u"cancel-token")
        cancel.cancel();
    return unexpected(NTPError::timeout());
}

// The script is shared with the test, which reads calls after the task ends; host and token are
// taken by value so they stay valid across the suspension.
QCoro::Task<NTPResult> fakeNtp(
    std::shared_ptr<Script> script, QString host, double timeout, CancelToken cancel)
{
    // The step is chosen before calls grows, so calls.size() is this query's index; the first
    // query reads ntp[0].
    const QString step = script->ntp.value(script->calls.size(), QStringLiteral("timeout"));
    script->calls.append(host + u'@' + QString::number(timeout));
    // Every step suspends once, with zero duration for all but "wait", so answers come on a later
    // event loop turn; a false return means the token cut the sleep short.
    const bool waited = co_await sleepFor(step == u"wait" ? 1min : 0min, cancel);
    if (!waited)
        co_return unexpected(Cancelled {});
    co_return ntpAnswer(step, cancel);
}

// Records "https" before suspending, then answers on a later turn; success reports an offset of
// 2.5, which the expected strings below repeat.
QCoro::Task<TimeSyncOutcome> fakeHttps(std::shared_ptr<Script> script, CancelToken cancel)
{
    script->calls.append(QStringLiteral("https"));
    const bool waited = co_await sleepFor(0ms, cancel);
    if (!waited)
        co_return unexpected(Cancelled {});
    if (script->https == u"ok")
        co_return TimeSyncResult {TimeSyncSource::https(QStringLiteral("Cloudflare")), 2.5};
    if (script->https == u"cancel")
        co_return unexpected(Cancelled {});
    // This message is what the total-failure log line carries after its HTTPS part, as the
    // "everything fails" row shows.
    co_return unexpected(TimeSyncFailure {
        QStringLiteral("HTTPS 备用时间服务无响应：Cloudflare: 请求超时。；TimeAPI: 请求超时。")});
}

// Builds a service with both queries injected; each lambda holds its own copy of the shared
// pointer, so the script lives as long as any query that uses it.
TimeSyncService serviceFor(const std::shared_ptr<Script> &script, QStringList hosts = defaultHosts)
{
    return TimeSyncService(
        std::move(hosts),
        [script](QString host, double timeout, CancelToken cancel) {
            return fakeNtp(script, std::move(host), timeout, std::move(cancel));
        },
        [script](CancelToken cancel) { return fakeHttps(script, std::move(cancel)); });
}

// Flattens an outcome to one comparable string: success as the source's status text, " = " and the
// offset, cancellation as "cancelled", and any other error as its TimeSyncFailure message;
// std::get throws if the error holds some other alternative.
QString describe(const TimeSyncOutcome &outcome)
{
    if (outcome)
        return outcome->source.statusText() + QStringLiteral(" = ")
            + QString::number(outcome->offset);
    if (isCancellation(outcome.error()))
        return QStringLiteral("cancelled");
    return std::get<TimeSyncFailure>(outcome.error()).message;
}

} // namespace

class TestTimeSyncService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the defaults; the 2.5 s SNTP timeout is the "@2.5" every expected call in
    // synchronize_data ends with.
    void defaultServers()
    {
        const TimeSources defaults;
        QCOMPARE(defaults.ntpHosts,
            QStringList({u"ntp.aliyun.com"_s, u"ntp.ntsc.ac.cn"_s, u"cn.pool.ntp.org"_s,
                u"time.cloudflare.com"_s, u"time.apple.com"_s}));
        QCOMPARE(defaults.ntpPort, quint16(123));
        QCOMPARE(TimeSyncTimeouts {}.ntpSeconds, 2.5);
        QCOMPARE(TimeSyncTimeouts {}.httpsSeconds, 5.0);
    }

    // The "bad port" row expects 70000, which does not fit a quint16, to leave the port at 123,
    // and a single origin to leave the trace URL at its default.
    void environmentOverridesTheSources_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QByteArray>("origins");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<QString>("traceURL");
        QTest::newRow("nothing set")
            << QByteArray() << QByteArray() << QByteArray() << TimeSources {}.ntpHosts << 123
            << u"https://www.cloudflare.com/cdn-cgi/trace"_s;
        QTest::newRow("local servers") << QByteArray("127.0.0.1,localhost") << QByteArray("12345")
                                       << QByteArray("http://127.0.0.1:1,http://127.0.0.1:2")
                                       << QStringList {u"127.0.0.1"_s, u"localhost"_s} << 12345
                                       << u"http://127.0.0.1:1/cdn-cgi/trace"_s;
        QTest::newRow("bad port and one origin ignored")
            << QByteArray("127.0.0.1") << QByteArray("70000") << QByteArray("http://127.0.0.1:1")
            << QStringList {u"127.0.0.1"_s} << 123 << u"https://www.cloudflare.com/cdn-cgi/trace"_s;
    }

    void environmentOverridesTheSources()
    {
        QFETCH(QByteArray, servers);
        QFETCH(QByteArray, port);
        QFETCH(QByteArray, origins);
        // A null QByteArray still sets the variable, to an empty value; the "nothing set" row
        // expects that to change nothing.
        qputenv("TOKALA_NTP_SERVERS", servers);
        qputenv("TOKALA_NTP_PORT", port);
        qputenv("TOKALA_TIME_HTTPS_ORIGINS", origins);
        const TimeSources sources = TimeSources::configured();
        // Unset before any QTEST, because a failed comparison returns from the function and would
        // otherwise leave the variables set for later rows and tests.
        qunsetenv("TOKALA_NTP_SERVERS");
        qunsetenv("TOKALA_NTP_PORT");
        qunsetenv("TOKALA_TIME_HTTPS_ORIGINS");
        QTEST(sources.ntpHosts, "hosts");
        QTEST(int(sources.ntpPort), "expectedPort");
        QTEST(sources.cloudflareTraceURL().toString(), "traceURL");
    }

    // The expected lists follow one rule: the trimmed preferred host first, as written, then the
    // trimmed defaults, skipping blanks and any host equal to an earlier one ignoring case, cut to
    // four.
    void ntpCandidates_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QStringList>("expected");
        const QStringList firstFour = defaultHosts.mid(0, 4);

        QTest::newRow("first default preferred: the fifth is left out")
            << QStringLiteral("ntp.aliyun.com") << defaultHosts << firstFour;
        QTest::newRow("preferred with blanks and capitals, kept as written")
            << QStringLiteral("  NTP.Aliyun.COM \n") << defaultHosts
            << QStringList {u"NTP.Aliyun.COM"_s, u"ntp.ntsc.ac.cn"_s, u"cn.pool.ntp.org"_s,
                   u"time.cloudflare.com"_s};
        QTest::newRow("empty preferred") << QString() << defaultHosts << firstFour;
        QTest::newRow("blank preferred") << QStringLiteral(" \t\r\n ") << defaultHosts << firstFour;
        QTest::newRow("another preferred first")
            << QStringLiteral("time.example.org") << defaultHosts
            << QStringList {u"time.example.org"_s, u"ntp.aliyun.com"_s, u"ntp.ntsc.ac.cn"_s,
                   u"cn.pool.ntp.org"_s};
        // " A " repeats the preferred "a", "" is blank, "B" repeats "b" and "\tc\n" trims to "c",
        // so a, b, c, d remain and "e" would be fifth.
        QTest::newRow("repeats and blanks among the defaults")
            << QStringLiteral("a")
            << QStringList {u" A "_s, u""_s, u"b"_s, u"B"_s, u"\tc\n"_s, u"d"_s, u"e"_s}
            << QStringList {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // "X" is dropped as a repeat of the preferred "x", leaving only two hosts.
        QTest::newRow("fewer than four")
            << QStringLiteral("x") << QStringList {u"X"_s, u"y"_s} << QStringList {u"x"_s, u"y"_s};
        QTest::newRow("nothing at all") << QString() << QStringList() << QStringList();
    }

    void ntpCandidates()
    {
        QFETCH(QString, preferred);
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, expected);
        const auto script = std::make_shared<Script>();
        // Building candidates runs no query, so the script is never read here.
        QCOMPARE(serviceFor(script, defaults).ntpCandidates(preferred), expected);
    }

    // The calls column lists the queries in the order made, which proves they run one at a time;
    // the log column stays empty unless every source failed.
    void synchronize_data()
    {
        QTest::addColumn<QStringList>("ntp");
        QTest::addColumn<QString>("https");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("log");

        // Each host is asked with the 2.5 s default timeout; the fifth default host never appears,
        // since only four candidates are kept.
        const QString h1 = QStringLiteral("ntp.aliyun.com@2.5");
        const QString h2 = QStringLiteral("ntp.ntsc.ac.cn@2.5");
        const QString h3 = QStringLiteral("cn.pool.ntp.org@2.5");
        const QString h4 = QStringLiteral("time.cloudflare.com@2.5");
        const QString https = QStringLiteral("https");

        QTest::newRow("first host answers")
            << QStringList {u"ok:0.25"_s} << "fail"
            << "NTP · ntp.aliyun.com = 0.25" << QStringList {h1} << QStringList();
        QTest::newRow("third host answers")
            << QStringList {u"timeout"_s, u"network"_s, u"ok:-1.5"_s} << "fail"
            << "NTP · cn.pool.ntp.org = -1.5" << QStringList {h1, h2, h3} << QStringList();
        // The HTTPS fallback is asked only after all four hosts failed.
        QTest::newRow("every host fails, HTTPS answers")
            << QStringList {u"timeout"_s, u"network"_s, u"invalid"_s, u"timeout"_s} << "ok"
            << "HTTPS 备用 · Cloudflare = 2.5" << QStringList {h1, h2, h3, h4, https}
            << QStringList();
        QTest::newRow("everything fails")
            << QStringList {u"timeout"_s, u"network"_s, u"invalid"_s, u"timeout"_s} << "fail"
            << "UDP/123 与 HTTPS 备用均不可用" << QStringList {h1, h2, h3, h4, https}
            << QStringList {QStringLiteral(
                   "校时失败。NTP: ntp.aliyun.com: 服务器无响应 | ntp.ntsc.ac.cn: 网络不可用 | "
                   "cn.pool.ntp.org: 服务器返回无效时间数据 | time.cloudflare.com: 服务器无响应; "
                   "HTTPS: HTTPS 备用时间服务无响应：Cloudflare: 请求超时。；TimeAPI: 请求超时。")};
        // Each failure kind gets its own reason text in the log line; compare the entries for
        // "refused" and "timeout" here with the row above.
        QTest::newRow("refused, unreachable and silent told apart")
            << QStringList {u"refused"_s, u"network"_s, u"timeout"_s, u"refused"_s} << "fail"
            << "UDP/123 与 HTTPS 备用均不可用" << QStringList {h1, h2, h3, h4, https}
            << QStringList {QStringLiteral(
                   "校时失败。NTP: ntp.aliyun.com: 连接被拒绝 | ntp.ntsc.ac.cn: 网络不可用 | "
                   "cn.pool.ntp.org: 服务器无响应 | time.cloudflare.com: 连接被拒绝; "
                   "HTTPS: HTTPS 备用时间服务无响应：Cloudflare: 请求超时。；TimeAPI: 请求超时。")};
        // A query answering with cancellation stops the search: hosts three and four and HTTPS are
        // never asked, though HTTPS would have answered.
        QTest::newRow("a query answers with cancellation")
            << QStringList {u"timeout"_s, u"cancel"_s} << "ok"
            << "cancelled" << QStringList {h1, h2} << QStringList();
        // The token is cancelled inside the first query, which still reports a timeout; the
        // outcome is "cancelled" and the second host is never asked.
        QTest::newRow("cancelled while a query failed")
            << QStringList {u"cancel-token"_s} << "ok"
            << "cancelled" << QStringList {h1} << QStringList();
        QTest::newRow("cancelled during the last host")
            << QStringList {u"timeout"_s, u"timeout"_s, u"timeout"_s, u"cancel-token"_s} << "ok"
            << "cancelled" << QStringList {h1, h2, h3, h4} << QStringList();
        // Cancellation from the fallback is also reported as "cancelled" and, like every
        // cancellation row, logs nothing.
        QTest::newRow("HTTPS answers with cancellation")
            << QStringList {u"timeout"_s, u"timeout"_s, u"timeout"_s, u"timeout"_s} << "cancel"
            << "cancelled" << QStringList {h1, h2, h3, h4, https} << QStringList();
    }

    void synchronize()
    {
        QFETCH(QStringList, ntp);
        QFETCH(QString, https);
        QFETCH(QString, expected);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, log);
        const auto script = std::make_shared<Script>(Script {ntp, https, {}});
        // Created before synchronize starts, so it records every line the run writes.
        const LogCapture capture;
        const TimeSyncOutcome outcome = awaitTask(
            serviceFor(script).synchronize(QStringLiteral("ntp.aliyun.com"), CancelToken {}));
        QCOMPARE(describe(outcome), expected);
        QCOMPARE(script->calls, calls);
        QCOMPARE(capture.lines(), log);
        // Also checks that the line goes to the "tokala.time" category; with an empty expectation
        // there is nothing to compare.
        if (!log.isEmpty())
            QCOMPARE(capture.lines("tokala.time"), log);
    }

    // The token is cancelled before synchronize is called, so not even the first host is asked,
    // though its script step would succeed.
    void alreadyCancelledTriesNothing()
    {
        const auto script = std::make_shared<Script>(Script {{u"ok:1"_s}, u"ok"_s, {}});
        CancelToken cancel;
        cancel.cancel();
        const TimeSyncOutcome outcome
            = awaitTask(serviceFor(script).synchronize(QStringLiteral("ntp.aliyun.com"), cancel));
        QCOMPARE(describe(outcome), QStringLiteral("cancelled"));
        QVERIFY(script->calls.isEmpty());
    }

    void cancellingStopsAWaitingQuery()
    {
        // With the clock installed, the one-minute "wait" can only end through elapse or
        // cancellation.
        const auto clock = MockClock::install(start);
        const auto script = std::make_shared<Script>(Script {{u"wait"_s}, u"ok"_s, {}});
        CancelToken cancel;
        const LogCapture capture;
        QCoro::Task<TimeSyncOutcome> sync
            = serviceFor(script).synchronize(QStringLiteral("ntp.aliyun.com"), cancel);
        // One millisecond short of the wait's end, so a finished task here would mean the sleep
        // ended early.
        clock->elapse(1min - 1ms);
        QVERIFY(!sync.isReady());
        cancel.cancel();
        // Only queued events run, with no time passing, so the wake-up must come from the
        // cancellation alone.
        runPendingEvents();
        QVERIFY(sync.isReady()); // with no more time passed
        QCOMPARE(describe(awaitTask(std::move(sync))), QStringLiteral("cancelled"));
        QCOMPARE(script->calls, QStringList {QStringLiteral("ntp.aliyun.com@2.5")});
        QVERIFY(capture.lines().isEmpty()); // cancellation is never logged
    }

    // The service is a temporary that dies at the end of the statement, while the task it started
    // still runs two queries; the second host's answer shows the task does not need the service
    // object to live.
    void serviceMayBeTemporary()
    {
        const auto script
            = std::make_shared<Script>(Script {{u"timeout"_s, u"ok:4"_s}, u"fail"_s, {}});
        QCoro::Task<TimeSyncOutcome> task
            = serviceFor(script).synchronize(QStringLiteral("ntp.aliyun.com"));
        QCOMPARE(describe(awaitTask(std::move(task))), QStringLiteral("NTP · ntp.ntsc.ac.cn = 4"));
    }

    // The fallback goes straight to HTTPS, even though the script's first SNTP step would succeed.
    void fallbackIsHttpsOnly()
    {
        const auto script = std::make_shared<Script>(Script {{u"ok:1"_s}, u"ok"_s, {}});
        QCOMPARE(describe(awaitTask(serviceFor(script).fallback())),
            QStringLiteral("HTTPS 备用 · Cloudflare = 2.5"));
        QCOMPARE(script->calls, QStringList {QStringLiteral("https")});
    }

    // The names the log gives the sources: the built-in ones by name, replaced ones as asked.
    void sourceNames_data()
    {
        // A replaced NTP host is named as host and port, with IPv6 in brackets; a replaced origin
        // keeps scheme, host and port and drops user info and path.
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("cloudflareOrigin");
        QTest::addColumn<QString>("ntpName");
        QTest::addColumn<QString>("cloudflareName");
        QTest::newRow("built-in") << u"ntp.aliyun.com"_s << 123 << u"https://www.cloudflare.com"_s
                                  << u"ntp.aliyun.com"_s << u"Cloudflare"_s;
        QTest::newRow("built-in origin with a slash")
            << u"ntp.aliyun.com"_s << 123 << u"https://www.cloudflare.com/"_s << u"ntp.aliyun.com"_s
            << u"Cloudflare"_s;
        QTest::newRow("replaced") << u"127.0.0.1"_s << 9 << u"http://127.0.0.1:9"_s
                                  << u"127.0.0.1:9"_s << u"http://127.0.0.1:9"_s;
        QTest::newRow("IPv6, credentials left out")
            << u"::1"_s << 1123 << u"http://user:secret@[::1]:8080/"_s << u"[::1]:1123"_s
            << u"http://[::1]:8080"_s;
    }

    void sourceNames()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, cloudflareOrigin);
        TimeSources sources;
        sources.cloudflareOrigin = QUrl(cloudflareOrigin);
        QTEST(TimeSources::ntpServerName(host, quint16(port)), "ntpName");
        QTEST(sources.cloudflareName(), "cloudflareName");
        QCOMPARE(sources.timeAPIName(), u"TimeAPI"_s);
    }

    // The real queries against 127.0.0.1: the log line names the servers actually asked and
    // tells a closed port, a server that never answers and a bad answer apart. %1 is the SNTP
    // server as named in the log, %2 the HTTP origin.
    void realQueriesAllFailing_data()
    {
        // A closed NTP side uses a free UDP port nobody listens on; a closed HTTP side uses
        // LoopbackHttpServer::closedPort.
        QTest::addColumn<bool>("ntpClosed");
        QTest::addColumn<bool>("httpClosed");
        QTest::addColumn<CannedResponse>("httpResponse");
        QTest::addColumn<double>("httpsSeconds");
        QTest::addColumn<QString>("line");
        // The 5000 ms delay only matters in the row whose HTTPS timeout is 0.1 s, so the request
        // times out first.
        CannedResponse slow {200, "ts=1"};
        slow.delayMs = 5'000;
        QTest::newRow("silent server, HTTP 503")
            << false << false << CannedResponse {503, "busy"} << 2.0
            << u"校时失败。NTP: %1: 服务器无响应; HTTPS: HTTPS 备用时间服务无响应：%2: HTTPS "
               "服务响应异常；%2: HTTPS 服务响应异常"_s;
        QTest::newRow("closed ports") << true << true << CannedResponse {} << 2.0
                                      << u"校时失败。NTP: %1: 连接被拒绝; HTTPS: HTTPS "
                                         "备用时间服务无响应：%2: 连接被拒绝；%2: 连接被拒绝"_s;
        QTest::newRow("closed port, slow HTTP")
            << true << false << slow << 0.1
            << u"校时失败。NTP: %1: 连接被拒绝; HTTPS: HTTPS 备用时间服务无响应：%2: "
               "请求超时。；%2: 请求超时。"_s;
    }

    void realQueriesAllFailing()
    {
        QFETCH(bool, ntpClosed);
        QFETCH(bool, httpClosed);
        QFETCH(CannedResponse, httpResponse);
        QFETCH(double, httpsSeconds);
        QFETCH(QString, line);
        const auto clock = MockClock::install(start);
        FakeNtpServer silent;
        LoopbackHttpServer http;
        QVERIFY(silent.start());
        QVERIFY(http.start());
        http.respondWith(httpResponse);
        TimeSources sources;
        sources.ntpHosts = {QStringLiteral("127.0.0.1")};
        sources.ntpPort = ntpClosed ? freeUdpPort() : silent.port();
        const QString origin = httpClosed
            ? QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort())
            : http.url();
        sources.cloudflareOrigin = QUrl(origin);
        sources.timeAPIOrigin = QUrl(origin);
        const LogCapture capture;
        // SNTP gets 0.2 s, which matches the 200 ms elapse below; HTTPS gets the row's timeout.
        QCoro::Task<TimeSyncOutcome> sync = TimeSyncService(sources, {0.2, httpsSeconds})
                                                .synchronize(QStringLiteral("127.0.0.1"));
        // Only the silent server needs time to pass: waiting for its datagram to arrive first
        // ensures the deadline is already running when the clock moves. A closed port is refused
        // without any waiting.
        if (!ntpClosed) {
            QTRY_COMPARE(silent.received().size(), 1);
            clock->elapse(200ms); // the SNTP deadline
        }
        if (httpResponse.delayMs > 0) {
            // The second request only goes out after the first times out, so each one must arrive
            // before the clock moves; 0.1 s becomes 100 ms.
            for (int asked = 1; asked <= 2; ++asked) { // the Cloudflare origin, then TimeAPI's
                QTRY_COMPARE(http.requests().size(), asked);
                clock->elapse(std::chrono::milliseconds(qRound(httpsSeconds * 1000)));
            }
        }
        const TimeSyncOutcome outcome = awaitTask(std::move(sync));
        QCOMPARE(describe(outcome), QStringLiteral("UDP/123 与 HTTPS 备用均不可用"));
        QCOMPARE(capture.lines(),
            QStringList {line.arg(QStringLiteral("127.0.0.1:%1").arg(sources.ntpPort), origin)});
        QCOMPARE(silent.received().size(), ntpClosed ? 0 : 1);
        // Both origins point at one server, so an open HTTP side sees exactly two requests, one
        // per source.
        QCOMPARE(http.requests().size(), httpClosed ? 0 : 2);
    }
};

QTEST_GUILESS_MAIN(TestTimeSyncService)
#include "tst_timesyncservice.moc"
