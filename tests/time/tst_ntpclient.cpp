// The SNTP client: timestamps, the request, reply validation in its fixed order, and real
// exchanges over UDP on 127.0.0.1 — with scripted servers and with a real chronyd.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"
#include "NtpTestServers.h"
#include "Settle.h"

#include "time/NTPClient.h"
#include "time/NTPExchange.h"
#include "time/TimeSyncService.h"
#include "time/UnixTime.h"

#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Every exchange targets the IPv4 loopback address, so the scripted servers, chronyd and the
// client all run on one host and read one clock.
const QString loopback = QStringLiteral("127.0.0.1");

// 2024-12-05 00:00:05.25 UTC.
constexpr double sentAt = 1733356805.25;
// This is the same instant as sentAt, as a QDateTime. The timed tests start their MockClock here.
const QDateTime start(QDate(2024, 12, 5), QTime(0, 0, 5, 250), Qt::UTC);

// Encodes a Unix time as a standalone 8-byte NTP timestamp by writing it at offset 0 of a zeroed
// buffer. The round-trip test reads it back from there.
QByteArray timestampBytes(double unixSeconds)
{
    QByteArray bytes(8, '\0');
    NTPClient::writeTimestamp(unixSeconds, bytes, 0);
    return bytes;
}

// A valid reply to a request sent at `t1`: received by the server at `t2`, sent back at `t3`.
QByteArray validReply(const QByteArray &request, double t2, double t3)
{
    // Builds the reply header that validation accepts. Every byte is zero except the ones set
    // below, so the reference timestamp, root delay and dispersion stay zero.
    QByteArray reply(48, '\0');
    reply[0] = 0x24; // leap 0, version 4, mode 4
    reply[1] = 2; // stratum
    // The originate timestamp (bytes 24–31) must echo the request's transmit timestamp (bytes
    // 40–47) byte for byte. Copying it is what makes this reply belong to its request.
    reply.replace(24, 8, request.mid(40, 8));
    // The server's two times go in the receive (32) and transmit (40) fields. The client supplies
    // t1 and t4 itself when it calls offset.
    NTPClient::writeTimestamp(t2, reply, 32);
    NTPClient::writeTimestamp(t3, reply, 40);
    return reply;
}

// Turns a query result into one comparable string: "offset" on success, "cancelled" for a
// cancellation, otherwise the error's description and payload joined by a slash.
QString describe(const NTPResult &result)
{
    if (result)
        return QStringLiteral("offset");
    if (isCancellation(result.error()))
        return QStringLiteral("cancelled");
    // A failed result holds either a cancellation or an NTPError. With cancellation ruled out,
    // std::get reaches the NTPError.
    const NTPError &error = std::get<NTPError>(result.error());
    return error.description() + u'/' + error.payload();
}

// Binding a port without sharing succeeds only when no socket holds it.
bool portIsFree(quint16 port)
{
    // A failed bind shows that some socket still owns the port. The timeout and cancellation tests
    // use this to see whether the query's socket was released.
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress);
}

// Sends `server` a datagram of our own and waits until it has arrived. Datagrams to it over the
// loopback device arrive in the order they were sent: whatever was sent before has arrived too.
bool markerArrives(const FakeNtpServer &server)
{
    // Counting from the current size makes the wait ignore datagrams that arrived earlier.
    const qsizetype before = server.received().size();
    QUdpSocket probe;
    probe.writeDatagram(QByteArrayLiteral("marker"), QHostAddress::LocalHost, server.port());
    // Requiring the newest datagram to be the marker shows nothing came in after it. With loopback
    // ordering, this makes the server's list complete at this point.
    return waitUntil([&] { return server.received().size() > before; })
        && server.received().last().data() == "marker";
}

} // namespace

// chronyd is started once in initTestCase and stopped in cleanupTestCase, so both chrony tests
// share one server and its single startup outcome.
class TestNTPClient final : public QObject
{
    Q_OBJECT

private:
    ChronyServer m_chrony;
    // This stays failed until initTestCase stores the real outcome. Only unavailable makes the
    // chrony tests skip; any outcome other than running makes them fail.
    ChronyServer::Outcome m_chronyOutcome = ChronyServer::Outcome::failed;

private Q_SLOTS:
    void initTestCase() { m_chronyOutcome = m_chrony.start(); }
    void cleanupTestCase() { m_chrony.stop(); }

    // ---- timestamps ----------------------------------------------------------------------------

    void writeTimestamp_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<QByteArray>("expected");
        // NTP seconds count from 1900, so Unix 0 lies 2208988800 s into era 0. The low four bytes
        // are the fraction of a second in units of 2^-32.
        QTest::newRow("Unix epoch") << 0.0 << QByteArray::fromHex("83aa7e8000000000");
        // A fraction of 0.25 becomes 0.25 × 2^32 = 0x40000000, and 0.5 becomes 0x80000000.
        QTest::newRow("quarter second") << 1733356805.25 << QByteArray::fromHex("eafb6b8540000000");
        QTest::newRow("half second") << 1733356805.5 << QByteArray::fromHex("eafb6b8580000000");
        QTest::newRow("NTP epoch") << -2208988800.0 << QByteArray::fromHex("0000000000000000");
        // The 32-bit seconds field tops out at 2^32 − 1. 2085978496 is 2^32 − 2208988800, the
        // first Unix second that no longer fits in era 0.
        QTest::newRow("last second of era 0")
            << 2085978495.0 << QByteArray::fromHex("ffffffff00000000");
        // Writing drops the era: the seconds field wraps to zero instead of saturating or failing.
        QTest::newRow("era 1 starts at 0")
            << 2085978496.0 << QByteArray::fromHex("0000000000000000");
        QTest::newRow("era 1 with fraction")
            << 2085978496.75 << QByteArray::fromHex("00000000c0000000");
        // One second before the NTP epoch wraps downward to the top of the field. It gives the
        // same bytes as the last second of era 0.
        QTest::newRow("before 1900 wraps back")
            << -2208988801.0 << QByteArray::fromHex("ffffffff00000000");
    }

    void writeTimestamp()
    {
        QFETCH(double, unixSeconds);
        QFETCH(QByteArray, expected);
        // Filling with 0x5a rather than zero makes any stray write outside bytes 40–47 show up in
        // the second comparison.
        QByteArray packet(48, '\x5a');
        NTPClient::writeTimestamp(unixSeconds, packet, 40);
        // Comparing hex strings makes a mismatch print readable bytes.
        QCOMPARE(packet.mid(40, 8).toHex(), expected.toHex());
        QCOMPARE(packet.left(40), QByteArray(40, '\x5a')); // nothing else is touched
    }

    void readTimestamp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("expected");
        QTest::newRow("Unix epoch") << QByteArray::fromHex("83aa7e8000000000") << 0.0;
        // The smallest fraction step, 2^-32 s, must survive the conversion to double. The largest
        // fraction must stay just under one whole second.
        QTest::newRow("smallest fraction")
            << QByteArray::fromHex("83aa7e8000000001") << 1.0 / 4294967296.0;
        QTest::newRow("largest fraction")
            << QByteArray::fromHex("83aa7e80ffffffff") << 4294967295.0 / 4294967296.0;
        QTest::newRow("quarter second") << QByteArray::fromHex("eafb6b8540000000") << 1733356805.25;
        // Reading always places seconds in era 0, so an all-zero timestamp means 1900, not 2036.
        QTest::newRow("seconds 0 is 1900")
            << QByteArray::fromHex("0000000000000000") << -2208988800.0;
        QTest::newRow("top of era 0") << QByteArray::fromHex("ffffffff80000000") << 2085978495.5;
    }

    void readTimestamp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, expected);
        // Putting the bytes after 40 zero bytes checks that the read honours its offset argument.
        const QByteArray packet = QByteArray(40, '\0') + bytes;
        QCOMPARE(NTPClient::readTimestamp(packet, 40), expected);
    }

    void timestampRoundTrip_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::newRow("now-ish") << 1733356805.123456;
        QTest::newRow("just after the epoch") << 0.000001;
        QTest::newRow("just before the epoch") << -0.75;
        QTest::newRow("2000") << 946684800.999999;
        // The 2035 row stays inside era 0, below the wrap at Unix 2085978496.
        QTest::newRow("2035") << 2051222400.5;
    }

    void timestampRoundTrip()
    {
        QFETCH(double, unixSeconds);
        const double back = NTPClient::readTimestamp(timestampBytes(unixSeconds), 0);
        // The fraction keeps 2^-32 s; the double around 10^9 s keeps about 2.4e-7 s.
        QVERIFY2(std::abs(back - unixSeconds) < 1e-6,
            qPrintable(QString::number(back - unixSeconds, 'g', 17)));
    }

    void requestPacket()
    {
        // The request is a bare client header. Byte 0 is 0x23 (leap 0, version 4, mode 3), all
        // other fields are zero, and only the transmit timestamp carries sentAt, in the same bytes
        // as the "quarter second" row.
        const QByteArray packet = NTPClient::requestPacket(sentAt);
        QCOMPARE(packet.size(), 48);
        QCOMPARE(quint8(packet[0]), quint8(0x23));
        QCOMPARE(packet.mid(1, 39), QByteArray(39, '\0'));
        QCOMPARE(packet.mid(40, 8).toHex(), QByteArray("eafb6b8540000000"));
    }

    // ---- validation ----------------------------------------------------------------------------

    void validation_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("defect"); // empty: accepted, about 0; "-": accepted

        // All rows share one request sent at sentAt. The good reply has the server receiving 50 ms
        // and sending 60 ms later, so with t4 at sentAt + 0.11 the offset is (0.05 + (0.06 −
        // 0.11)) / 2 = 0.
        const QByteArray request = NTPClient::requestPacket(sentAt);
        const QByteArray good = validReply(request, sentAt + 0.05, sentAt + 0.06);
        // Copies the good reply and overwrites one byte, so each such row differs from an accepted
        // reply in exactly one place.
        const auto changed = [&](qsizetype index, char value) {
            QByteArray reply = good;
            reply[index] = value;
            return reply;
        };
        // The reply is taken by value, so chained calls can zero several timestamps without
        // touching good.
        const auto zeroed = [&](QByteArray reply, qsizetype index) {
            return reply.replace(index, 8, QByteArray(8, '\0'));
        };
        // These are the exact payload texts that offset puts into invalidResponse. Errors are
        // compared whole, so the texts must match character for character.
        const QString tooShort = QStringLiteral("数据包长度不足");
        const QString badMode = QStringLiteral("响应模式错误");
        const QString badStratum = QStringLiteral("stratum 无效");
        const QString mismatch = QStringLiteral("originate timestamp 不匹配");
        const QString empty = QStringLiteral("服务器时间戳为空");

        QTest::newRow("exactly 48 bytes") << good << request << QString();
        // Bytes after the first 48 are ignored, so extension fields or padding do not cause a
        // rejection.
        QTest::newRow("longer, with extension fields")
            << good + QByteArray(20, '\x7f') << request << QString();
        QTest::newRow("47 bytes") << good.left(47) << request << tooShort;
        QTest::newRow("no bytes") << QByteArray() << request << tooShort;
        // The length check covers the request as well as the reply.
        QTest::newRow("request of 47 bytes") << good << request.left(47) << tooShort;
        // An echoed request carries mode 3, so a server that reflects datagrams is caught by the
        // mode check. Modes 3 and 5 are refused alike.
        QTest::newRow("reflected request") << request << request << badMode;
        QTest::newRow("mode 3") << changed(0, 0x23) << request << badMode;
        QTest::newRow("mode 5 (broadcast)") << changed(0, 0x25) << request << badMode;
        // Stratum 0 and anything above 15 are rejected. The stratum 1 and 15 rows mark both ends
        // of the accepted range.
        QTest::newRow("kiss of death (stratum 0)") << changed(1, 0) << request << badStratum;
        QTest::newRow("stratum 16") << changed(1, 16) << request << badStratum;
        QTest::newRow("stratum 255") << changed(1, char(255)) << request << badStratum;
        QTest::newRow("stratum 1") << changed(1, 1) << request << QString();
        QTest::newRow("stratum 15") << changed(1, 15) << request << QString();
        // Flipping one bit in either the first or the last originate byte must fail, so the
        // comparison covers all eight bytes.
        QTest::newRow("originate first byte differs")
            << changed(24, good[24] ^ 1) << request << mismatch;
        QTest::newRow("originate last byte differs")
            << changed(31, good[31] ^ 0x40) << request << mismatch;
        // An all-zero originate field is just another mismatch, because the request's transmit
        // timestamp is never zero here.
        QTest::newRow("originate zero") << zeroed(good, 24) << request << mismatch;
        // An all-zero receive or transmit timestamp is reported as empty. Only a wholly zero field
        // counts: the next row, with one nonzero fraction byte, passes, and its receive time reads
        // as 1900.
        QTest::newRow("receive timestamp zero") << zeroed(good, 32) << request << empty;
        QTest::newRow("transmit timestamp zero") << zeroed(good, 40) << request << empty;
        // Accepted, though the time it gives is far from the local clock.
        QTest::newRow("only a fraction received")
            << zeroed(good, 32).replace(39, 1, "\x01") << request << QStringLiteral("-");
        // Neither leap indicator nor version is checked. 0xe4 keeps mode 4 with leap 3, and 0x1c
        // is version 3 with mode 4.
        QTest::newRow("leap indicator 3 (unsynchronised)")
            << changed(0, char(0xe4)) << request << QString();
        QTest::newRow("version 3") << changed(0, 0x1c) << request << QString();
        // The first failing check wins.
        QTest::newRow("short and mode 3") << changed(0, 0x23).left(47) << request << tooShort;
        // The request itself has both mode 3 and stratum 0. Mode is checked first, so badMode is
        // reported.
        QTest::newRow("mode 3 and stratum 0") << request << request << badMode;
        // Stratum is checked before the originate timestamp.
        QTest::newRow("stratum 0 and originate differs")
            << zeroed(changed(1, 0), 24) << request << badStratum;
        // The originate check runs before the empty-timestamp check, so a reply with all three
        // timestamps zeroed reports a mismatch.
        QTest::newRow("originate differs and timestamps zero")
            << zeroed(zeroed(zeroed(good, 24), 32), 40) << request << mismatch;
    }

    void validation()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, request);
        QFETCH(QString, defect);
        // The byte-level overload of offset is called directly with t1 = sentAt and t4 = sentAt +
        // 0.11, so no socket is involved.
        const Expected<double, NTPError> result
            = NTPClient::offset(reply, request, sentAt, sentAt + 0.11);
        if (defect.isEmpty() || defect == u"-") {
            // On an unexpected failure, the message is the payload naming the check that refused
            // the reply.
            QVERIFY2(result, qPrintable(result ? QString() : result.error().payload()));
            // Rows marked "-" only need to be accepted. All other accepted rows must also give the
            // zero offset worked out for good.
            QVERIFY(defect == u"-" || std::abs(*result) < 0.01);
        } else {
            QVERIFY(!result);
            // Comparing the whole error checks both its kind and which check failed.
            QCOMPARE(result.error(), NTPError::invalidResponse(defect));
            // Every validation failure shares one description, whichever check rejected the reply.
            QCOMPARE(result.error().description(), QStringLiteral("服务器返回无效时间数据"));
        }
    }

    void offsetArithmetic_data()
    {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("t3");
        QTest::addColumn<double>("t4");
        // Each row must satisfy offset = ((t2 − t1) + (t3 − t4)) / 2 to within 1e-6 s.
        QTest::addColumn<double>("expected");
        QTest::newRow("on time, symmetric path")
            << sentAt << sentAt + 0.05 << sentAt + 0.05 << sentAt + 0.1 << 0.0;
        // (10.05 + (10.06 − 0.11)) / 2 = 10.0, because the 50 ms paths each way cancel out.
        QTest::newRow("server 10 s ahead")
            << sentAt << sentAt + 10.05 << sentAt + 10.06 << sentAt + 0.11 << 10.0;
        // (−3.45 + (−3.45 − 0.1)) / 2 = −3.5.
        QTest::newRow("server 3.5 s behind")
            << sentAt << sentAt - 3.45 << sentAt - 3.45 << sentAt + 0.1 << -3.5;
        // All of the delay is on the way out: (0.2 + 0) / 2 = 0.1. The formula reports half the
        // path asymmetry as offset.
        QTest::newRow("slow way out only")
            << sentAt << sentAt + 0.2 << sentAt + 0.2 << sentAt + 0.2 << 0.1;
        // Past 2036 the seconds field starts again from 0 on both sides.
        const double era1 = 2085978496.0 + 1000.25;
        // Here t1 and every server time lie in era 1, so all the seconds fields are small. The
        // result must still be 10.
        QTest::newRow("local clock in NTP era 1")
            << era1 << era1 + 10.05 << era1 + 10.05 << era1 + 0.1 << 10.0;
        // t1 is half a second before the wrap, so the server's timestamps, 2.05 s later, fall in
        // era 1 while the request's do not. offset must still give 2.0 across the wrap.
        const double eraEnd = 2085978495.5;
        QTest::newRow("server already in era 1")
            << eraEnd << eraEnd + 2.05 << eraEnd + 2.05 << eraEnd + 0.1 << 2.0;
    }

    void offsetArithmetic()
    {
        QFETCH(double, t1);
        QFETCH(double, t2);
        QFETCH(double, t3);
        QFETCH(double, t4);
        QFETCH(double, expected);
        const QByteArray request = NTPClient::requestPacket(t1);
        // The reply is built from the request, so its originate field matches t1 exactly.
        const Expected<double, NTPError> result
            = NTPClient::offset(validReply(request, t2, t3), request, t1, t4);
        QVERIFY(result);
        QVERIFY2(
            std::abs(*result - expected) < 1e-6, qPrintable(QString::number(*result, 'g', 17)));
    }

    void errorDescriptions_data()
    {
        QTest::addColumn<NTPError>("error");
        QTest::addColumn<QString>("description");
        // Each error factory's kind has one fixed description, whatever its payload.
        QTest::newRow("invalidResponse") << NTPError::invalidResponse(QStringLiteral("x"))
                                         << QStringLiteral("服务器返回无效时间数据");
        QTest::newRow("refused") << NTPError::refused(QStringLiteral("Connection refused"))
                                 << QStringLiteral("连接被拒绝");
        QTest::newRow("network") << NTPError::network(QStringLiteral("Network unreachable"))
                                 << QStringLiteral("网络不可用");
        QTest::newRow("timeout") << NTPError::timeout() << QStringLiteral("服务器无响应");
    }

    void errorDescriptions()
    {
        QFETCH(NTPError, error);
        QFETCH(QString, description);
        QCOMPARE(error.description(), description);
    }

    // What a socket error counts as: only a refused connection is told apart from the rest.
    void transportErrors_data()
    {
        QTest::addColumn<QAbstractSocket::SocketError>("socketError");
        QTest::addColumn<NTPError::Kind>("kind");
        QTest::addColumn<QString>("description");
        // Only ConnectionRefusedError becomes refused. Every other socket error tested here, host
        // not found included, becomes network.
        QTest::newRow("port unreachable")
            << QAbstractSocket::ConnectionRefusedError << NTPError::Kind::refused
            << QStringLiteral("连接被拒绝");
        QTest::newRow("network unreachable")
            << QAbstractSocket::NetworkError << NTPError::Kind::network
            << QStringLiteral("网络不可用");
        QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError
                                        << NTPError::Kind::network << QStringLiteral("网络不可用");
    }

    void transportErrors()
    {
        QFETCH(QAbstractSocket::SocketError, socketError);
        const NTPError error
            = NTPError::transport(socketError, QStringLiteral("the socket's text"));
        QTEST(error.kind(), "kind");
        QTEST(error.description(), "description");
        // The socket's own error text is kept unchanged as the payload.
        QCOMPARE(error.payload(), QStringLiteral("the socket's text"));
    }

    void errorEquality()
    {
        const NTPError a = NTPError::invalidResponse(QStringLiteral("stratum 无效"));
        QCOMPARE(a, NTPError::invalidResponse(QStringLiteral("stratum 无效")));
        // Equality compares the payload as well as the kind.
        QVERIFY(a != NTPError::invalidResponse(QStringLiteral("空响应"))); // payload counts
        // Errors with the same payload but different kinds are unequal.
        QVERIFY(NTPError::network(QStringLiteral("x"))
            != NTPError::invalidResponse(QStringLiteral("x")));
    }

    // ---- exchanges over UDP --------------------------------------------------------------------

    void exchangeWithScriptedServer()
    {
        FakeNtpServer server;
        QVERIFY(server.start());
        // The handler receives each request datagram and returns the datagram to send back. Here
        // each reply claims a server time 10 s ahead of the local clock.
        server.setHandler([](const QByteArray &request) -> std::optional<QByteArray> {
            return ntpReply(request, UnixTime::now() + 10.0);
        });
        // The networked overload takes host, timeout in seconds, cancel token and port, and
        // returns a task. awaitTask runs the event loop until the task completes, on the real
        // clock here.
        const NTPResult result = awaitTask(NTPClient::offset(loopback, 2.0, {}, server.port()));
        QVERIFY2(result, qPrintable(describe(result)));
        // Loopback delay is tiny, so a 0.1 s tolerance around the scripted 10 s is enough.
        QVERIFY2(std::abs(*result - 10.0) < 0.1, qPrintable(QString::number(*result)));

        // One request, as sent: 48 bytes, client header, the send time as transmit timestamp.
        QCOMPARE(server.received().size(), 1);
        const QByteArray request = server.received().first().data();
        QCOMPARE(request.size(), 48);
        QCOMPARE(quint8(request[0]), quint8(0x23));
        QCOMPARE(request.mid(1, 39), QByteArray(39, '\0'));
        // The transmit timestamp must be the send time on the real clock, to within 2 s.
        QVERIFY(std::abs(NTPClient::readTimestamp(request, 40) - UnixTime::now()) < 2.0);
    }

    void defectiveRepliesOverUdp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // An empty datagram gets its own payload, unlike the length text the byte-level validation
        // reports for no bytes.
        QTest::newRow("empty datagram") << 0 << QStringLiteral("服务器返回无效时间数据/空响应");
        QTest::newRow("reflected request")
            << 1 << QStringLiteral("服务器返回无效时间数据/响应模式错误");
        QTest::newRow("kiss of death")
            << 2 << QStringLiteral("服务器返回无效时间数据/stratum 无效");
        QTest::newRow("short reply")
            << 3 << QStringLiteral("服务器返回无效时间数据/数据包长度不足");
    }

    void defectiveRepliesOverUdp()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        FakeNtpServer server;
        QVERIFY(server.start());
        // The kind picks the defect: 0 sends nothing, 1 echoes the request, 2 passes 0 as
        // ntpReply's third argument (reported as an invalid stratum), and any other kind cuts a
        // valid reply to 47 bytes.
        server.setHandler([kind](const QByteArray &request) -> std::optional<QByteArray> {
            switch (kind) {
            case 0:
                return QByteArray();
            case 1:
                return request;
            case 2:
                return ntpReply(request, UnixTime::now(), 0);
            default:
                return ntpReply(request, UnixTime::now()).left(47);
            }
        });
        const NTPResult result = awaitTask(NTPClient::offset(loopback, 2.0, {}, server.port()));
        QCOMPARE(describe(result), expected);
    }

    void silentServerTimesOut()
    {
        // Under MockClock, the query's deadline moves only when elapse is called, so the timeout
        // can be stepped to the millisecond.
        const auto clock = MockClock::install(start);
        FakeNtpServer silent;
        QVERIFY(silent.start());
        // The task starts running on creation. QTRY_COMPARE spins the event loop until its single
        // request reaches the server, before anything awaits it.
        QCoro::Task<NTPResult> query = NTPClient::offset(loopback, 0.3, {}, silent.port());
        QTRY_COMPARE(silent.received().size(), 1);
        // The 0.3 s timeout has not expired at 299 ms, but it has expired at exactly 300 ms.
        clock->elapse(299ms);
        QVERIFY(!query.isReady());
        clock->elapse(1ms);
        QVERIFY(query.isReady());
        const NTPResult result = awaitTask(std::move(query));
        QVERIFY(!result);
        QCOMPARE(std::get<NTPError>(result.error()), NTPError::timeout());
        // A marker sent after the timeout proves no second request is still in flight.
        QVERIFY(markerArrives(silent));
        QCOMPARE(silent.received().size(), 2); // one datagram, never repeated
        // The query's socket is closed once it timed out.
        QVERIFY(portIsFree(silent.received().first().senderPort()));
    }

    void closedPortIsRefused()
    {
        // Nothing listens: the kernel answers with "port unreachable". The test's clock stands
        // still, so the answer cannot be the timeout.
        const auto clock = MockClock::install(start);
        // freeUdpPort gives a port that no socket holds, so the datagram draws an ICMP
        // port-unreachable reply.
        const NTPResult result = awaitTask(NTPClient::offset(loopback, 3.0, {}, freeUdpPort()));
        QVERIFY(!result);
        const NTPError error = std::get<NTPError>(result.error());
        QCOMPARE(error.kind(), NTPError::Kind::refused);
        QCOMPARE(error.description(), QStringLiteral("连接被拒绝"));
        QVERIFY(!error.payload().isEmpty());
        QCOMPARE(clock->armedTimerCount(), 0); // the deadline went with the answer
    }

    void cancellationEndsQueryAtOnce()
    {
        const auto clock = MockClock::install(start);
        FakeNtpServer silent;
        QVERIFY(silent.start());
        CancelToken cancel;
        // A 10 s timeout that the stopped clock never reaches, so only cancellation can end this
        // query.
        QCoro::Task<NTPResult> query = NTPClient::offset(loopback, 10.0, cancel, silent.port());
        QTRY_COMPARE(silent.received().size(), 1);
        const quint16 clientPort = silent.received().first().senderPort();
        // The sender port of the request is the query's own socket.
        QVERIFY(!portIsFree(clientPort)); // held while the query waits
        cancel.cancel();
        QVERIFY(portIsFree(clientPort)); // released at once
        QCOMPARE(clock->armedTimerCount(), 0);
        // Cancellation releases the socket and timer synchronously. The coroutine still needs one
        // pass of the event loop to resume and finish.
        runPendingEvents();
        QVERIFY(query.isReady()); // with no time passed
        QCOMPARE(describe(awaitTask(std::move(query))), QStringLiteral("cancelled"));
    }

    void cancelledBeforeStartSendsNothing()
    {
        FakeNtpServer server;
        QVERIFY(server.start());
        CancelToken cancel;
        cancel.cancel();
        // The token is cancelled before the query starts, so it must end without sending.
        const NTPResult result = awaitTask(NTPClient::offset(loopback, 1.0, cancel, server.port()));
        QCOMPARE(describe(result), QStringLiteral("cancelled"));
        QVERIFY(markerArrives(server));
        QCOMPARE(server.received().size(), 1); // the marker alone
    }

    void queriesRunSideBySide()
    {
        FakeNtpServer ahead;
        FakeNtpServer behind;
        QVERIFY(ahead.start());
        QVERIFY(behind.start());
        ahead.setHandler([](const QByteArray &request) -> std::optional<QByteArray> {
            return ntpReply(request, UnixTime::now() + 30.0);
        });
        behind.setHandler([](const QByteArray &request) -> std::optional<QByteArray> {
            return ntpReply(request, UnixTime::now() - 30.0);
        });
        // Both tasks start before either is awaited, so the two exchanges are in flight at once.
        // Each must take its offset from its own server.
        QCoro::Task<NTPResult> first = NTPClient::offset(loopback, 2.0, {}, ahead.port());
        QCoro::Task<NTPResult> second = NTPClient::offset(loopback, 2.0, {}, behind.port());
        const NTPResult one = awaitTask(std::move(first));
        const NTPResult two = awaitTask(std::move(second));
        QVERIFY(one && two);
        QVERIFY(std::abs(*one - 30.0) < 0.1);
        QVERIFY(std::abs(*two + 30.0) < 0.1);
    }

    // The guard: whichever completion comes first is the only one.
    void exchangeCompletesOnce()
    {
        const auto clock = MockClock::install(start);
        FakeNtpServer silent;
        QVERIFY(silent.start());
        // An NTPExchange is driven by hand, with a 150 ms deadline, to test its one-completion
        // guard.
        NTPExchange exchange(loopback, silent.port(), std::chrono::milliseconds(150));
        QSignalSpy finished(&exchange, &NTPExchange::finished);
        exchange.start(CancelToken {});
        QTRY_COMPARE(silent.received().size(), 1);
        // The exchange's socket is connected to the server's address, not just bound.
        QCOMPARE(exchange.socketState(), QAbstractSocket::ConnectedState);

        // Only the first finish stores its result, emits finished, closes the socket and stops the
        // deadline, and it returns true. Later calls return false and change nothing.
        QVERIFY(exchange.finish(1.5));
        QVERIFY(!exchange.finish(unexpected(NTPError::timeout())));
        QVERIFY(!exchange.finish(unexpected(Cancelled {})));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(exchange.socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(clock->armedTimerCount(), 0); // the deadline was stopped
        // Time passing after completion must not fire the stopped deadline.
        clock->elapse(300ms); // past the deadline
        QCOMPARE(finished.size(), 1);
        QVERIFY(exchange.result());
        QCOMPARE(*exchange.result(), 1.5);
    }

    void deadlineFinishesOnce()
    {
        const auto clock = MockClock::install(start);
        FakeNtpServer silent;
        QVERIFY(silent.start());
        // A 50 ms deadline, stepped past in two parts to find the exact instant it fires.
        NTPExchange exchange(loopback, silent.port(), std::chrono::milliseconds(50));
        QSignalSpy finished(&exchange, &NTPExchange::finished);
        CancelToken cancel;
        exchange.start(cancel);
        clock->elapse(49ms);
        QCOMPARE(finished.size(), 0);
        clock->elapse(1ms);
        QCOMPARE(finished.size(), 1);
        // Cancelling after the deadline has fired must neither emit again nor replace the timeout
        // result.
        cancel.cancel(); // too late to change anything
        runPendingEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(std::get<NTPError>(exchange.result().error()), NTPError::timeout());
    }

    // ---- a real server ---------------------------------------------------------------------

    void exchangeWithChrony()
    {
        // Only an unavailable chronyd skips the test. Any outcome other than running fails it with
        // chrony's reason.
        if (m_chronyOutcome == ChronyServer::Outcome::unavailable)
            QSKIP(qPrintable(m_chrony.reason()));
        QVERIFY2(m_chronyOutcome == ChronyServer::Outcome::running, qPrintable(m_chrony.reason()));
        const NTPResult result = awaitTask(NTPClient::offset(loopback, 2.5, {}, m_chrony.port()));
        QVERIFY2(result, qPrintable(describe(result)));
        // chronyd serves this machine's own clock.
        QVERIFY2(std::abs(*result) < 0.1, qPrintable(QString::number(*result, 'g', 9)));
    }

    void synchronizeWithChrony()
    {
        if (m_chronyOutcome == ChronyServer::Outcome::unavailable)
            QSKIP(qPrintable(m_chrony.reason()));
        QVERIFY2(m_chronyOutcome == ChronyServer::Outcome::running, qPrintable(m_chrony.reason()));
        LoopbackHttpServer https;
        QVERIFY(https.start());
        // NTP points at chronyd, and both HTTP origins point at the local HTTP server, so any HTTP
        // fallback attempt would appear in its request list.
        TimeSources sources;
        sources.ntpHosts = {loopback};
        sources.ntpPort = m_chrony.port();
        sources.cloudflareOrigin = QUrl(https.url());
        sources.timeAPIOrigin = QUrl(https.url());
        const TimeSyncOutcome outcome
            = awaitTask(TimeSyncService(sources).synchronize(QStringLiteral(" 127.0.0.1\n")));
        QVERIFY(outcome);
        QCOMPARE(outcome->source.statusText(), QStringLiteral("NTP · 127.0.0.1"));
        QVERIFY(std::abs(outcome->offset) < 0.1);
        QVERIFY(https.requests().isEmpty()); // the first answering server ends the search
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which supplies the event loop that
// the sockets and timers need, with no GUI.
QTEST_GUILESS_MAIN(TestNTPClient)
#include "tst_ntpclient.moc"
