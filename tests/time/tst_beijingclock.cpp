// The corrected clock with injected time queries and shortened periods: start, the tick, the
// wake trigger over a private D-Bus bus standing in for the system bus, the HTTPS retry and its
// growing delay, cancellation, the recorded outcome, and `hms` under the test's time zone.
#include "LogCapture.h"
#include "MockClock.h"

#include "time/BeijingClock.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

const QString syncFailed = QStringLiteral("失败: UDP/123 与 HTTPS 备用均不可用");
const QString httpsFailure
    = QStringLiteral("HTTPS 备用时间服务无响应：Cloudflare: 请求超时。；TimeAPI: 请求超时。");
const QString loginService = QStringLiteral("org.freedesktop.login1");

// Stands in for the network. Each SNTP call takes the next of `ntp` (a timeout when none is
// left); each HTTPS call the next of `https` (a failure when none is left). Calls are recorded as
// "ntp", "fallback" (the HTTPS step of a synchronisation) or "retry" (HTTPS alone).
struct Fake final {
    struct Call {
        QString kind;
        qint64 atMs = 0;
    };

    QList<double> ntp;
    QList<std::optional<double>> https;
    std::chrono::milliseconds ntpDelay {1};
    bool ignoreCancel = false; // answer even when cancelled meanwhile
    QList<Call> calls;
    QElapsedTimer elapsed;

    Fake() { elapsed.start(); }

    [[nodiscard]] QStringList kinds() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.kind);
        return names;
    }
    // How long after the call before it the call at `index` came.
    [[nodiscard]] qint64 gapBefore(qsizetype index) const
    {
        return calls.at(index).atMs - calls.at(index - 1).atMs;
    }
};

QCoro::Task<NTPResult> fakeNtp(std::shared_ptr<Fake> fake, CancelToken cancel)
{
    fake->calls.append({QStringLiteral("ntp"), fake->elapsed.elapsed()});
    const std::optional<double> answer
        = fake->ntp.isEmpty() ? std::nullopt : std::optional(fake->ntp.takeFirst());
    const CancelToken heeded = fake->ignoreCancel ? CancelToken {} : cancel;
    const bool waited = co_await sleepFor(fake->ntpDelay, heeded);
    if (!waited)
        co_return unexpected(Cancelled {});
    if (answer)
        co_return *answer;
    co_return unexpected(NTPError::timeout());
}

QCoro::Task<TimeSyncOutcome> fakeHttps(std::shared_ptr<Fake> fake, CancelToken cancel)
{
    const bool afterNtp = !fake->calls.isEmpty() && fake->calls.last().kind == u"ntp";
    fake->calls.append(
        {afterNtp ? QStringLiteral("fallback") : QStringLiteral("retry"), fake->elapsed.elapsed()});
    const std::optional<double> answer
        = fake->https.isEmpty() ? std::nullopt : fake->https.takeFirst();
    const bool waited = co_await sleepFor(1ms, cancel);
    if (!waited)
        co_return unexpected(Cancelled {});
    if (answer)
        co_return TimeSyncResult {TimeSyncSource::https(QStringLiteral("Cloudflare")), *answer};
    co_return unexpected(TimeSyncFailure {httpsFailure});
}

// A D-Bus daemon of our own, standing in for the system bus, with a fake logind on it.
class PrivateBus final
{
public:
    PrivateBus() = default;
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        m_daemon.kill();
        m_daemon.waitForFinished(2'000);
    }
    Q_DISABLE_COPY_MOVE(PrivateBus)

    [[nodiscard]] bool start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5'000))
            return false;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5'000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        QDBusConnection logind
            = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-logind"));
        return logind.isConnected() && logind.registerService(loginService);
    }

    // A new connection for one clock.
    [[nodiscard]] QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

    void prepareForSleep(bool goingToSleep) const
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        QDBusConnection(QStringLiteral("fake-logind")).send(signal);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

class TestBeijingClock final : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<Fake> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    int m_connections = 0;

    [[nodiscard]] UserDefaults defaults() const
    {
        return UserDefaults(m_dir->filePath(QStringLiteral("settings.json")));
    }

    // A set-up on the fake time sources and the test's settings file; its wake bus is still the
    // real system bus.
    [[nodiscard]] BeijingClock::Setup fakeSetup() const
    {
        BeijingClock::Setup setup;
        const std::shared_ptr<Fake> fake = m_fake;
        setup.service = TimeSyncService(
            {},
            [fake](
                QString, double, CancelToken cancel) { return fakeNtp(fake, std::move(cancel)); },
            [fake](CancelToken cancel) { return fakeHttps(fake, std::move(cancel)); });
        const QString settings = m_dir->filePath(QStringLiteral("settings.json"));
        setup.defaults = [settings] { return UserDefaults(settings); };
        return setup;
    }

    // A clock on the fakes; `wakeBus` false gives it no bus at all.
    [[nodiscard]] std::unique_ptr<BeijingClock> makeClock(
        BeijingClockTiming timing = {}, bool wakeBus = true)
    {
        BeijingClock::Setup setup = fakeSetup();
        const QString name = QStringLiteral("clock-%1").arg(++m_connections);
        setup.wakeBus = [this, wakeBus, name] {
            return wakeBus ? m_bus->connect(name) : QDBusConnection(QStringLiteral("no-such-bus"));
        };
        setup.timing = timing;
        return std::make_unique<BeijingClock>(std::move(setup));
    }

    [[nodiscard]] static BeijingClockTiming retryTiming(
        std::chrono::milliseconds first, std::chrono::milliseconds longest)
    {
        BeijingClockTiming timing;
        timing.firstRetryDelay = first;
        timing.longestRetryDelay = longest;
        return timing;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No system bus exists for this process: only the private bus below is used.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tokala-test/system_bus_socket");
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->start(), "dbus-daemon (Debian package dbus-daemon) could not be started");
    }

    void cleanupTestCase() { m_bus.reset(); }

    void init()
    {
        m_fake = std::make_shared<Fake>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void defaultSetup()
    {
        const BeijingClockSetup setup;
        QCOMPARE(setup.preferredHost, QStringLiteral("ntp.aliyun.com"));
        QCOMPARE(setup.timing.tick, 1s);
        QCOMPARE(setup.timing.resyncPeriod, 3600s);
        QCOMPARE(setup.timing.firstRetryDelay, 300s);
        QCOMPARE(setup.timing.longestRetryDelay, 1800s);
        QCOMPARE(&BeijingClock::shared(), &BeijingClock::shared());
        QVERIFY(!BeijingClock::shared().isStarted()); // nothing runs before start()
    }

    void hmsAtFixedInstant_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2024-12-05 00:00:05 UTC")
            << QDateTime(QDate(2024, 12, 5), QTime(0, 0, 5), Qt::UTC) << QStringLiteral("08:00:05");
        QTest::newRow("afternoon UTC is the next day") << QDateTime(QDate(2024, 12, 5),
            QTime(16, 30, 0), Qt::UTC) << QStringLiteral("00:30:00");
        QTest::newRow("New York summer time") << QDateTime(QDate(2024, 7, 1),
            QTime(23, 59, 59, 999), Qt::UTC) << QStringLiteral("07:59:59");
    }

    void hmsAtFixedInstant()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, expected);
        const MockClock::Guard clock = MockClock::install(instant.toLocalTime());
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        QCOMPARE(beijing->now(), instant);
        QCOMPARE(beijing->offset(), 0.0);
        QCOMPARE(beijing->hms(), expected);
    }

    void successIsApplied()
    {
        const MockClock::Guard clock
            = MockClock::install(QDateTime(QDate(2024, 12, 5), QTime(0, 0, 5), Qt::UTC));
        m_fake->ntp = {1.25};
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        QSignalSpy offsetChanged(beijing.get(), &BeijingClock::offsetChanged);
        beijing->start();
        QTRY_COMPARE(beijing->offset(), 1.25);
        QCOMPARE(offsetChanged.size(), 1);
        QCOMPARE(beijing->now(), QDateTime(QDate(2024, 12, 5), QTime(0, 0, 6, 250), Qt::UTC));
        QCOMPARE(beijing->hms(), QStringLiteral("08:00:06"));
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 1.25);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncAtKey),
            QStringLiteral("2024-12-05T00:00:05.000Z"));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("NTP · ntp.aliyun.com"));
        QCOMPARE(m_fake->kinds(), QStringList {"ntp"});
    }

    void tickFollowsTheDeviceClock()
    {
        const QDateTime start(QDate(2024, 12, 5), QTime(0, 0, 5), Qt::UTC);
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {2.0};
        BeijingClockTiming timing;
        timing.tick = 20ms;
        const std::unique_ptr<BeijingClock> beijing = makeClock(timing);
        beijing->start();
        QTRY_COMPARE(beijing->offset(), 2.0);
        QSignalSpy nowChanged(beijing.get(), &BeijingClock::nowChanged);
        QTest::qWait(100); // ticks that find the same instant notify nobody
        QCOMPARE(nowChanged.size(), 0);
        clock->advanceSeconds(10);
        QTRY_COMPARE(nowChanged.size(), 1);
        QCOMPARE(beijing->now(), start.addSecs(12)); // device clock + offset, nothing accumulated
        QCOMPARE(nowChanged.first().first().toDateTime(), start.addSecs(12));
        QTest::qWait(100);
        QCOMPARE(nowChanged.size(), 1);
        QCOMPARE(beijing->hms(), QStringLiteral("08:00:17"));
    }

    void startTwiceIsStartOnce()
    {
        m_fake->ntp = QList<double>(20, 0.5);
        BeijingClockTiming timing;
        timing.resyncPeriod = 250ms;
        const std::unique_ptr<BeijingClock> beijing = makeClock(timing);
        beijing->start();
        beijing->start();
        QVERIFY(beijing->isStarted());
        QTRY_COMPARE(beijing->offset(), 0.5);
        QCOMPARE(m_fake->kinds(), QStringList {"ntp"}); // one synchronisation
        QTest::qWait(600); // one hourly timer: at 250 and 500 ms
        QVERIFY2(m_fake->calls.size() >= 2 && m_fake->calls.size() <= 3,
            qPrintable(m_fake->kinds().join(u',')));
        for (qsizetype i = 1; i < m_fake->calls.size(); ++i)
            QVERIFY(m_fake->gapBefore(i) >= 200); // a coarse timer may fire 5% early
    }

    void wakeResyncs()
    {
        m_fake->ntp = QList<double>(5, 0.5);
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        beijing->start();
        QTRY_COMPARE(m_fake->calls.size(), 1);
        m_bus->prepareForSleep(true); // going to sleep: nothing
        QTest::qWait(100);
        QCOMPARE(m_fake->calls.size(), 1);
        m_bus->prepareForSleep(false); // woken: one resync, from one observer
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(m_fake->calls.size(), 2);
    }

    void wakeCancelsRunningSync()
    {
        m_fake->ntp = {99.0, 5.0};
        m_fake->ntpDelay = 200ms;
        m_fake->ignoreCancel = true; // the first answer arrives after all
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        QSignalSpy offsetChanged(beijing.get(), &BeijingClock::offsetChanged);
        beijing->start();
        QTRY_COMPARE(m_fake->calls.size(), 1);
        QTest::qWait(50);
        m_bus->prepareForSleep(false);
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QTRY_COMPARE(beijing->offset(), 5.0);
        QTest::qWait(300);
        QCOMPARE(beijing->offset(), 5.0);
        QCOMPARE(offsetChanged.size(), 1);
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 5.0);
    }

    void firstStartWithoutNetwork()
    {
        const LogCapture capture;
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(300ms, 1800ms));
        beijing->start();
        QTRY_COMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        QCOMPARE(m_fake->kinds(), QStringList({"ntp", "fallback"}));
        QCOMPARE(beijing->offset(), 0.0);
        QVERIFY(!defaults().contains(BeijingClock::lastSyncOffsetKey));
        QVERIFY(!defaults().contains(BeijingClock::lastSyncAtKey));
        QCOMPARE(beijing->retryDelay(), 600ms);
        QCOMPARE(capture.lines("tokala.time").size(), 1);

        // One retry, over HTTPS only, after the first delay; then nothing until the next resync.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->calls.size(), 3, 3000);
        QCOMPARE(m_fake->kinds(), QStringList({"ntp", "fallback", "retry"}));
        QVERIFY2(m_fake->gapBefore(2) >= 300, qPrintable(QString::number(m_fake->gapBefore(2))));
        QTRY_COMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("重试仍失败: ") + httpsFailure);
        QTest::qWait(700);
        QCOMPARE(m_fake->calls.size(), 3);
        QCOMPARE(beijing->offset(), 0.0);
        QCOMPARE(beijing->retryDelay(), 600ms);
    }

    void retryDelayDoublesUpToTheLongest()
    {
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(60ms, 240ms));
        beijing->start();
        const std::chrono::milliseconds expectedWaits[] = {60ms, 120ms, 240ms, 240ms};
        const std::chrono::milliseconds expectedNext[] = {120ms, 240ms, 240ms, 240ms};
        for (int round = 0; round < 4; ++round) {
            if (round > 0)
                m_bus->prepareForSleep(false);
            const int retryIndex = 3 * round + 2;
            QTRY_COMPARE_WITH_TIMEOUT(m_fake->calls.size(), retryIndex + 1, 3000);
            QCOMPARE(m_fake->calls.at(retryIndex).kind, QStringLiteral("retry"));
            const qint64 waited = m_fake->gapBefore(retryIndex);
            QVERIFY2(waited >= expectedWaits[round].count()
                    && waited < expectedWaits[round].count() + 1000,
                qPrintable(QStringLiteral("round %1 waited %2 ms").arg(round).arg(waited)));
            QCOMPARE(beijing->retryDelay(), expectedNext[round]);
            QTRY_COMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
                QStringLiteral("重试仍失败: ") + httpsFailure);
        }

        // A retry that succeeds applies its offset and starts the delays over.
        m_fake->https = {std::nullopt, 7.0};
        m_bus->prepareForSleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(beijing->offset(), 7.0, 3000);
        QCOMPARE(m_fake->calls.size(), 15);
        QVERIFY(m_fake->gapBefore(14) >= 240);
        QCOMPARE(beijing->retryDelay(), 60ms);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("HTTPS 备用 · Cloudflare"));
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 7.0);
    }

    void successfulResyncKeepsTheDelay()
    {
        m_fake->ntp = {};
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(60ms, 1000ms));
        beijing->start();
        QTRY_COMPARE(m_fake->calls.size(), 3); // failed, retried, failed again
        QCOMPARE(beijing->retryDelay(), 120ms);
        m_fake->ntp = {3.0};
        m_bus->prepareForSleep(false);
        QTRY_COMPARE(beijing->offset(), 3.0);
        QCOMPARE(beijing->retryDelay(), 120ms);
    }

    void resyncCancelsWaitingRetry()
    {
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(300ms, 1800ms));
        beijing->start();
        QTRY_COMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        m_fake->ntp = {4.0};
        m_bus->prepareForSleep(false);
        QTRY_COMPARE(beijing->offset(), 4.0);
        QTest::qWait(500); // past the retry's delay
        QCOMPARE(m_fake->kinds(), QStringList({"ntp", "fallback", "ntp"}));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("NTP · ntp.aliyun.com"));
    }

    void destroyedClockWritesNothing()
    {
        m_fake->ntp = {8.0};
        m_fake->ntpDelay = 100ms;
        auto beijing = makeClock();
        beijing->start();
        QTRY_COMPARE(m_fake->calls.size(), 1);
        beijing.reset(); // cancels the synchronisation in flight
        QTest::qWait(250);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("settings.json"))));
    }

    void destroyedClockDropsItsRetry()
    {
        auto beijing = makeClock(retryTiming(100ms, 1800ms));
        beijing->start();
        QTRY_COMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        beijing.reset();
        QTest::qWait(250);
        QCOMPARE(m_fake->kinds(), QStringList({"ntp", "fallback"}));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
    }

    void withoutSystemBus()
    {
        m_fake->ntp = {0.75};
        // The set-up keeps the real system bus, which this process cannot reach.
        const LogCapture capture;
        BeijingClock beijing(fakeSetup());
        beijing.start();
        QTRY_COMPARE(beijing.offset(), 0.75);
        QVERIFY2(capture.lines().isEmpty(), qPrintable(capture.lines().join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBeijingClock)
#include "tst_beijingclock.moc"
