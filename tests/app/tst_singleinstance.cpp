/*
 * Tests SingleInstance, which guards one running program per user with a lock and a Unix socket in
 * XDG_RUNTIME_DIR. The first instance to start() listens. Later ones pass their request to it over
 * the socket and report handedOver, and when nothing can be listened on the program runs alone.
 * The listener acts only on an exact activation message, or on the quick-add prefix followed by
 * acceptable text. It decides once the sender closes, or when the connection's `patience` deadline
 * runs out. Timing tests install MockClock, so deadlines move only when the test calls elapse(),
 * and armedTimerCount() shows how many connection deadlines are live.
 */
#include "MockClock.h"
#include "Settle.h"

#include "app/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using tokala::SingleInstance;
using tokala::test::MockClock;
using tokala::test::runPendingEvents;
using Outcome = tokala::SingleInstance::Outcome;

namespace {
// The deadline each listener gives a connection to send its request and close.
constexpr auto patience = 150ms;

const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);

// Leaves a socket file behind with nobody listening on it, as a killed process would.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zero-initialized, so the copied path keeps a terminating NUL.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // sun_path must also hold that NUL, so a path whose encoding is exactly as long as sun_path is
    // rejected.
    if (encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}
} // namespace

class TestSingleInstance final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_runtime.emplace();
        QVERIFY(m_runtime->isValid());
        // Set before defaultSocketPath(), which builds the path from this variable.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        m_path = SingleInstance::defaultSocketPath();
    }

    void cleanup() { m_runtime.reset(); }

    void socketLivesInTheRuntimeDirectory()
    {
        QCOMPARE(m_path, m_runtime->path() + QStringLiteral("/tokala.sock"));
    }

    void secondLaunchHandsOverToTheFirst()
    {
        // However slow the machine, no deadline runs out while the request is on its way.
        auto clock = MockClock::install(start);
        // Built after the clock is installed, so its connection deadlines run on the mock clock.
        SingleInstance first(m_path, patience);
        QSignalSpy requests(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.start(), Outcome::listening);
        QVERIFY(first.isListening());

        // The first one is not even running its event loop while the second one asks.
        SingleInstance second(m_path, patience);
        // Hands over synchronously, before the first instance has run its event loop; QTRY_COMPARE
        // then processes events so the first one accepts and reads the request.
        QCOMPARE(second.start(), Outcome::handedOver);
        QVERIFY(!second.isListening());

        QTRY_COMPARE(requests.count(), 1);
        // Each launch is one request.
        SingleInstance third(m_path, patience);
        // A third launch adds a second request, and the first instance keeps listening after each
        // one.
        QCOMPARE(third.start(), Outcome::handedOver);
        QTRY_COMPARE(requests.count(), 2);
        QVERIFY(first.isListening());
    }

    void onlyTheUserMayConnect()
    {
        SingleInstance first(m_path, patience);
        QCOMPARE(first.start(), Outcome::listening);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        // No group or other bits may be set on the socket file.
        QCOMPARE(QFileInfo(m_path).permissions() & others, QFileDevice::Permissions());
    }

    void startingTwiceKeepsListening()
    {
        SingleInstance first(m_path, patience);
        QCOMPARE(first.start(), Outcome::listening);
        // Calling start() again on an instance that is already listening reports listening again.
        QCOMPARE(first.start(), Outcome::listening);
        QVERIFY(first.isListening());
    }

    void takesOverWhatIsLeftBehind_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("nothing") << QString();
        QTest::newRow("stale socket") << QStringLiteral("socket");
        QTest::newRow("plain file") << QStringLiteral("file");
    }

    void takesOverWhatIsLeftBehind()
    {
        QFETCH(QString, leftover);
        if (leftover == u"socket") {
            // Example cases: a refused socket and an ordinary file at the path must not stop the
            // first instance from listening there.
            QVERIFY(makeStaleSocket(m_path));
        } else if (leftover == u"file") {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        auto clock = MockClock::install(start);
        SingleInstance first(m_path, patience);
        QSignalSpy requests(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.start(), Outcome::listening);

        SingleInstance second(m_path, patience);
        // The handover reaching `first` shows that the new socket replaced whatever was at the
        // path.
        QCOMPARE(second.start(), Outcome::handedOver);
        QTRY_COMPARE(requests.count(), 1);
    }

    void runsAloneWhenItCannotListen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("warnings");
        // `warnings` is how many warnings start() emits for that path; each one must be expected,
        // or QTest reports it.
        QTest::newRow("no path") << QString() << 1;
        // Neither the lock nor the socket can be made there.
        QTest::newRow("missing directory") << QStringLiteral("/missing/tokala.sock") << 2;
        // Longer than a socket address can hold.
        QTest::newRow("too long") << QStringLiteral("/tmp/") + QString(200, u'x') << 1;
    }

    void runsAloneWhenItCannotListen()
    {
        QFETCH(QString, path);
        QFETCH(int, warnings);
        // Each ignoreMessage absorbs one warning matching any of the three message beginnings.
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^(没有运行时目录|无法锁定：|无法监听 )")));
        SingleInstance alone(path, patience);
        QCOMPARE(alone.start(), Outcome::unavailable);
        QVERIFY(!alone.isListening());
    }

    void onlyTheExactMessageActivates_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("closeAfterwards");
        QTest::addColumn<int>("activations");

        // The exact message ends in a newline, which is why the chopped row fails. Any extra
        // bytes, a repeat, other words or 1 MiB of data all count as no request.
        const QByteArray exact = SingleInstance::activationMessage.toByteArray();
        QTest::newRow("exact") << exact << true << 1;
        QTest::newRow("nothing") << QByteArray() << true << 0;
        QTest::newRow("without newline") << exact.chopped(1) << true << 0;
        QTest::newRow("followed by more") << exact + "again\n" << true << 0;
        QTest::newRow("twice") << exact + exact << true << 0;
        QTest::newRow("other words") << QByteArray("tokala:quit\n") << true << 0;
        QTest::newRow("a flood") << QByteArray(1 << 20, 'x') << true << 0;
        // A request only counts once the sender has closed; one held open is dropped.
        QTest::newRow("exact, held open") << exact << false << 0;
    }

    void onlyTheExactMessageActivates()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, closeAfterwards);
        QFETCH(int, activations);

        // The running one's deadline for each connection is the only timer on this clock.
        auto clock = MockClock::install(start);
        SingleInstance first(m_path, patience);
        QSignalSpy requests(&first, &SingleInstance::activationRequested);
        QSignalSpy quickAdds(&first, &SingleInstance::quickAddRequested);
        QCOMPARE(first.start(), Outcome::listening);

        QLocalSocket client;
        client.connectToServer(m_path);
        QVERIFY(client.waitForConnected(1000));
        // One armed timer means the listener has accepted the connection and started its deadline.
        QTRY_COMPARE(clock->armedTimerCount(), 1); // taken, its deadline running
        client.write(payload);
        if (closeAfterwards) {
            client.disconnectFromServer();
            // The server makes up its mind once the sender has closed, without its deadline:
            // the connection is gone, and its deadline with it.
            QTRY_COMPARE(clock->armedTimerCount(), 0);
        } else {
            QVERIFY(client.waitForBytesWritten(1000));
            // Events are processed both before and after the clock moves, so the listener sees the
            // bytes and has every chance to act early; at 149 ms it still keeps the connection.
            runPendingEvents();
            clock->elapse(patience - 1ms);
            runPendingEvents();
            QCOMPARE(client.state(), QLocalSocket::ConnectedState);
            // By its deadline the server has made up its mind about every connection.
            clock->elapse(1ms);
            QCOMPARE(clock->armedTimerCount(), 0);
        }
        // Whichever way it ended, the listener has closed the connection by now.
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(requests.count(), activations);
        QCOMPARE(quickAdds.count(), 0);
    }

    // `tokala --quick-add …` into the running program: the text arrives as sent, or nothing at
    // all when the request is odd; a plain launch still activates.
    void quickAddReachesTheRunningOne_data()
    {
        QTest::addColumn<QString>("how"); // "quick add", "activate", or "raw" for `raw`
        QTest::addColumn<QString>("text"); // what a quick add hands over
        QTest::addColumn<QByteArray>("raw"); // what a raw request writes
        QTest::addColumn<QStringList>("quickAdds"); // what the running one hears
        QTest::addColumn<int>("activations");

        const QByteArray prefix = SingleInstance::quickAddPrefix.toByteArray();
        // 1365 three-byte characters plus one ASCII byte make 4095 + 1 = 4096 bytes, the largest
        // allowed; adding one more 'x' gives 4097 and is refused.
        const QString longest = QString(1365, u'字') + u'x'; // 4096 bytes of UTF-8
        const auto handOver = [](const char *name, const QString &text, bool arrives) {
            QTest::newRow(name) << u"quick add"_s << text << QByteArray()
                                << (arrives ? QStringList {text} : QStringList()) << 0;
        };
        const auto raw = [](const char *name, const QByteArray &bytes, const QStringList &heard) {
            QTest::newRow(name) << u"raw"_s << QString() << bytes << heard << 0;
        };
        handOver("plain text", u"buy milk"_s, true);
        handOver("time words", u"明天下午3点 交报告"_s, true);
        handOver("empty", QString(), true);
        handOver("4 KiB", longest, true);
        handOver("too long", longest + u'x', false);
        handOver("a line break", u"买牛奶\n交报告"_s, false);
        handOver("a tab", u"买牛奶\t交报告"_s, false);
        // Raw rows write bytes straight to the socket to reach cases a quick-add launch would
        // refuse to send. None of them activates, and only the spaced text is heard.
        raw("invalid UTF-8", prefix + "\xff\xfe", {});
        raw("cut UTF-8", prefix + QByteArray("字").chopped(1), {});
        raw("a NUL", prefix + QByteArray("a\0b", 3), {});
        raw("a flood after the prefix", prefix + QByteArray(1 << 20, 'x'), {});
        raw("prefix without newline", prefix.chopped(1) + "buy milk", {});
        // Leading, inner and trailing spaces arrive untouched.
        raw("spaces", prefix + "  买  牛奶 ", {u"  买  牛奶 "_s});
        QTest::newRow("activation still works")
            << u"activate"_s << QString() << QByteArray() << QStringList() << 1;
    }

    void quickAddReachesTheRunningOne()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, quickAdds);
        QFETCH(int, activations);
        auto clock = MockClock::install(start);
        SingleInstance first(m_path, patience);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QSignalSpy quickAdded(&first, &SingleInstance::quickAddRequested);
        QCOMPARE(first.start(), Outcome::listening);

        if (how == u"raw") {
            QLocalSocket client;
            client.connectToServer(m_path);
            QVERIFY(client.waitForConnected(1000));
            client.write(raw);
            client.disconnectFromServer();
            QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        } else {
            SingleInstance second(m_path, patience);
            // An empty optional makes `second` a plain launch, which must activate.
            const std::optional<QString> quickAdd
                = how == u"quick add" ? std::optional(text) : std::nullopt;
            QCOMPARE(second.start(quickAdd), Outcome::handedOver);
        }
        // A plain launch after it: once the running one has heard that, it has dealt with the
        // request before, whose bytes were all there first.
        SingleInstance next(m_path, patience);
        QCOMPARE(next.start(), Outcome::handedOver);
        // The extra plain launch always adds one activation on top of the row's own.
        QTRY_COMPARE(activated.count(), activations + 1);
        // Delivers anything still queued before the quick-add signals are counted.
        runPendingEvents();

        QStringList heard;
        for (const QList<QVariant> &signal : quickAdded)
            heard << signal.at(0).toString();
        QCOMPARE(heard, quickAdds);
        QCOMPARE(activated.count(), activations + 1);
    }

    void quickAddText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("travels");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("words and spaces") << u"明天下午3点  交报告 "_s << true;
        QTest::newRow("4096 bytes") << QString(4096, u'x') << true;
        QTest::newRow("4097 bytes") << QString(4097, u'x') << false;
        // 1366 × 3 = 4098 bytes: the limit counts UTF-8 bytes, not characters.
        QTest::newRow("1366 three-byte characters") << QString(1366, u'字') << false;
        QTest::newRow("line break") << u"a\nb"_s << false;
        // Control characters such as escape and delete are refused, as the line break is.
        QTest::newRow("escape") << u"a\x1b[31m"_s << false;
        QTest::newRow("delete") << u"a\x7f"_s << false;
    }

    void quickAddText()
    {
        QFETCH(QString, text);
        QFETCH(bool, travels);
        QCOMPARE(SingleInstance::isQuickAddText(text), travels);
    }

    void dropsAConnectionThatSaysNothing()
    {
        auto clock = MockClock::install(start);
        SingleInstance first(m_path, patience);
        QCOMPARE(first.start(), Outcome::listening);

        QLocalSocket client;
        QSignalSpy dropped(&client, &QLocalSocket::disconnected);
        client.connectToServer(m_path);
        QVERIFY(client.waitForConnected(1000));
        // The silent client is taken, so its deadline is the one armed timer.
        QTRY_COMPARE(clock->armedTimerCount(), 1); // taken, its deadline running
        // One millisecond before the deadline, the connection is still open.
        clock->elapse(patience - 1ms);
        runPendingEvents();
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(client.state(), QLocalSocket::ConnectedState);

        clock->elapse(1ms);
        // At exactly `patience` the listener drops the connection that sent nothing.
        QTRY_COMPARE(dropped.count(), 1);
    }

private:
    // Recreated by each init() and cleared by each cleanup(), so every test starts with an empty
    // runtime directory.
    std::optional<QTemporaryDir> m_runtime;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
