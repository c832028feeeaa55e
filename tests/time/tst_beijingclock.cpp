// The corrected clock with injected time queries on the test's clock: start, the tick, the wake
// trigger over a private D-Bus bus standing in for the system bus, the HTTPS retry and its growing
// delay, cancellation, the recorded outcome, and `hms` under the test's time zone.
#include "AwaitTask.h"
#include "LogCapture.h"
#include "MockClock.h"
#include "Settle.h"

#include "time/BeijingClock.h"
#include "util/Stopwatch.h"

#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString syncFailed = QStringLiteral("失败: UDP/123 与 HTTPS 备用均不可用");
const QString httpsFailure
    = QStringLiteral("HTTPS 备用时间服务无响应：Cloudflare: 请求超时。；TimeAPI: 请求超时。");
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString markerInterface = QStringLiteral("com.tokala.Test");
const QString markerSignal = QStringLiteral("Marker");
const QDateTime start(QDate(2024, 12, 5), QTime(0, 0, 5), Qt::UTC);

// Stands in for the network. Each SNTP call takes the next of `ntp` (a timeout when none is
// left) after `ntpDelay`; each HTTPS call the next of `https` (a failure when none is left) after
// a millisecond. Calls are recorded as "ntp", "fallback" (the HTTPS step of a synchronisation) or
// "retry" (HTTPS alone), with the clock's monotonic reading when they were made.
struct Fake final {
    struct Call {
        QString kind;
        std::chrono::milliseconds at {0};
    };

    QList<double> ntp;
    QList<std::optional<double>> https;
    std::chrono::milliseconds ntpDelay {1};
    bool ignoreCancel = false; // answer even when cancelled meanwhile
    QList<Call> calls;

    [[nodiscard]] QStringList kinds() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.kind);
        return names;
    }
    // How long after the call before it the call at `index` came.
    [[nodiscard]] std::chrono::milliseconds gapBefore(qsizetype index) const
    {
        return calls.at(index).at - calls.at(index - 1).at;
    }
};

QCoro::Task<NTPResult> fakeNtp(std::shared_ptr<Fake> fake, CancelToken cancel)
{
    fake->calls.append({u"ntp"_s, Clock::steadyNow()});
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
    fake->calls.append({afterNtp ? u"fallback"_s : u"retry"_s, Clock::steadyNow()});
    const std::optional<double> answer
        = fake->https.isEmpty() ? std::nullopt : fake->https.takeFirst();
    const bool waited = co_await sleepFor(1ms, cancel);
    if (!waited)
        co_return unexpected(Cancelled {});
    if (answer)
        co_return TimeSyncResult {TimeSyncSource::https(QStringLiteral("Cloudflare")), *answer};
    co_return unexpected(TimeSyncFailure {httpsFailure});
}

// Counts the marker signals that reach one bus connection. The bus passes on one sender's
// signals in the order they were sent, and each connection hands them to the main thread in that
// order: once a marker has arrived, every signal sent before it has been handled.
class MarkerWatch final : public QObject
{
    Q_OBJECT

public:
    explicit MarkerWatch(QDBusConnection bus)
    {
        bus.connect(QString(), loginPath, markerInterface, markerSignal, this, SLOT(mark()));
    }

    [[nodiscard]] int count() const { return m_count; }

private Q_SLOTS:
    void mark() { ++m_count; }

private:
    int m_count = 0;
};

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
        QDBusMessage signal = QDBusMessage::createSignal(loginPath,
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        QDBusConnection(QStringLiteral("fake-logind")).send(signal);
    }

    // A signal of no meaning, from the same sender.
    void sendMarker() const
    {
        QDBusConnection(QStringLiteral("fake-logind"))
            .send(QDBusMessage::createSignal(loginPath, markerInterface, markerSignal));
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
    std::unique_ptr<MarkerWatch> m_marker;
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

    // Watches the bus connection of the clock started last, and returns once both its wake watch
    // and the marker watch are registered with the bus.
    void watchWakeBus()
    {
        const QDBusConnection bus(QStringLiteral("clock-%1").arg(m_connections));
        m_marker = std::make_unique<MarkerWatch>(bus);
        syncWithBus(bus);
    }

    // logind announces sleep (true) or a wake (false); returns once the clock has handled it.
    [[nodiscard]] bool announce(bool goingToSleep) const
    {
        const int before = m_marker->count();
        m_bus->prepareForSleep(goingToSleep);
        m_bus->sendMarker();
        return waitUntil([&] { return m_marker->count() > before; });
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
        m_marker.reset();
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
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {1.25};
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        QSignalSpy offsetChanged(beijing.get(), &BeijingClock::offsetChanged);
        beijing->start();
        QCOMPARE(m_fake->kinds(), QStringList {u"ntp"_s}); // asked at once
        QCOMPARE(beijing->offset(), 0.0);

        clock->elapse(1ms); // the answer
        QCOMPARE(beijing->offset(), 1.25);
        QCOMPARE(offsetChanged.size(), 1);
        QCOMPARE(beijing->now(), start.addMSecs(1'251));
        QCOMPARE(beijing->hms(), QStringLiteral("08:00:06"));
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 1.25);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncAtKey),
            QStringLiteral("2024-12-05T00:00:05.001Z"));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("NTP · ntp.aliyun.com"));
        QCOMPARE(m_fake->kinds(), QStringList {u"ntp"_s});
    }

    void tickFollowsTheDeviceClock()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {2.0};
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        beijing->addWatcher(); // a clock on screen
        clock->elapse(1ms);
        QCOMPARE(beijing->offset(), 2.0);
        QSignalSpy nowChanged(beijing.get(), &BeijingClock::nowChanged);
        clock->elapse(998ms); // the first tick comes a second after the start
        QCOMPARE(nowChanged.size(), 0);

        clock->advanceSeconds(10); // the device clock is set forward
        clock->elapse(1ms);
        QCOMPARE(nowChanged.size(), 1);
        const QDateTime corrected = start.addSecs(1 + 10 + 2);
        QCOMPARE(beijing->now(), corrected); // device clock + offset, nothing accumulated
        QCOMPARE(nowChanged.first().first().toDateTime(), corrected);
        QCOMPARE(beijing->hms(), QStringLiteral("08:00:18"));

        // A tick that finds the same instant notifies nobody.
        clock->advanceSeconds(-1);
        clock->elapse(1s);
        QCOMPARE(nowChanged.size(), 1);
        clock->elapse(1s);
        QCOMPARE(nowChanged.size(), 2);
        QCOMPARE(beijing->now(), corrected.addSecs(1));
    }

    // Nothing on screen shows the time: no tick wakes the program.
    void ticksOnlyWhileWatched()
    {
        const MockClock::Guard clock = MockClock::install(start);
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        clock->elapse(1ms);
        QSignalSpy nowChanged(beijing.get(), &BeijingClock::nowChanged);
        clock->elapse(10s);
        QVERIFY(!beijing->isTicking());
        QCOMPARE(nowChanged.size(), 0);

        // Watched, it is current at once and ticks every second.
        beijing->addWatcher();
        QVERIFY(beijing->isTicking());
        QCOMPARE(nowChanged.size(), 1);
        QCOMPARE(beijing->now(), start.addMSecs(10'001));
        beijing->addWatcher(); // the same instant: nobody is told again
        QCOMPARE(nowChanged.size(), 1);
        clock->elapse(1s);
        QCOMPARE(nowChanged.size(), 2);

        // Ticking goes on until the last watch is given back.
        beijing->removeWatcher();
        clock->elapse(1s);
        QCOMPARE(nowChanged.size(), 3);
        beijing->removeWatcher();
        QVERIFY(!beijing->isTicking());
        clock->elapse(10s);
        QCOMPARE(nowChanged.size(), 3);
        beijing->removeWatcher(); // one too many changes nothing
        QVERIFY(!beijing->isTicking());
    }

    void startTwiceIsStartOnce()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = QList<double>(3, 0.5);
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        beijing->start();
        QVERIFY(beijing->isStarted());
        clock->elapse(1ms);
        QCOMPARE(beijing->offset(), 0.5);
        QCOMPARE(m_fake->kinds(), QStringList {u"ntp"_s}); // one synchronisation

        // One hourly timer: a synchronisation on each hour, one at a time.
        clock->elapse(1h - 2ms);
        QCOMPARE(m_fake->calls.size(), 1);
        clock->elapse(1ms);
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"ntp"_s}));
        clock->elapse(1h);
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"ntp"_s, u"ntp"_s}));
        QCOMPARE(m_fake->gapBefore(1), 1h);
        QCOMPARE(m_fake->gapBefore(2), 1h);
    }

    void wakeResyncs()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = QList<double>(5, 0.5);
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        beijing->start();
        watchWakeBus();
        clock->elapse(1ms);
        QCOMPARE(m_fake->calls.size(), 1);
        QVERIFY(announce(true)); // going to sleep: nothing
        QCOMPARE(m_fake->calls.size(), 1);
        QVERIFY(announce(false)); // woken: one resync, from one observer
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"ntp"_s}));
        QCOMPARE(beijing->offset(), 0.5);
    }

    void wakeCancelsRunningSync()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {99.0, 5.0};
        m_fake->ntpDelay = 200ms;
        m_fake->ignoreCancel = true; // the first answer arrives after all
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        QSignalSpy offsetChanged(beijing.get(), &BeijingClock::offsetChanged);
        beijing->start();
        watchWakeBus();
        QCOMPARE(m_fake->calls.size(), 1);
        clock->elapse(50ms);
        QVERIFY(announce(false));
        QCOMPARE(m_fake->calls.size(), 2);

        clock->elapse(150ms); // the cancelled synchronisation's answer
        QCOMPARE(beijing->offset(), 0.0);
        QCOMPARE(offsetChanged.size(), 0);
        clock->elapse(50ms); // the new one's
        QCOMPARE(beijing->offset(), 5.0);
        clock->elapse(300ms);
        QCOMPARE(beijing->offset(), 5.0);
        QCOMPARE(offsetChanged.size(), 1);
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 5.0);
    }

    void firstStartWithoutNetwork()
    {
        const MockClock::Guard clock = MockClock::install(start);
        const LogCapture capture;
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        Stopwatch sinceStart;
        sinceStart.start();
        beijing->start();
        clock->elapse(2ms); // the SNTP query fails, then the HTTPS fallback
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s}));
        QCOMPARE(beijing->offset(), 0.0);
        QVERIFY(!defaults().contains(BeijingClock::lastSyncOffsetKey));
        QVERIFY(!defaults().contains(BeijingClock::lastSyncAtKey));
        QCOMPARE(beijing->retryDelay(), 10min);
        QCOMPARE(capture.lines("tokala.time").size(), 1);

        // One retry, over HTTPS only, after the first delay; then nothing until the next resync.
        clock->elapse(5min - 1ms);
        QCOMPARE(m_fake->calls.size(), 2);
        clock->elapse(1ms);
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s, u"retry"_s}));
        QCOMPARE(m_fake->gapBefore(2), 5min + 1ms); // counted from the fallback's answer
        clock->elapse(1ms);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("重试仍失败: ") + httpsFailure);
        clock->elapse(1h - 1ms - sinceStart.elapsed());
        QCOMPARE(m_fake->calls.size(), 3);
        QCOMPARE(beijing->offset(), 0.0);
        QCOMPARE(beijing->retryDelay(), 10min);
        clock->elapse(1ms);
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s, u"retry"_s, u"ntp"_s}));
    }

    void retryDelayDoublesUpToTheLongest()
    {
        const MockClock::Guard clock = MockClock::install(start);
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(60ms, 240ms));
        beijing->start();
        watchWakeBus();
        const std::chrono::milliseconds expectedWaits[] = {60ms, 120ms, 240ms, 240ms};
        const std::chrono::milliseconds expectedNext[] = {120ms, 240ms, 240ms, 240ms};
        for (int round = 0; round < 4; ++round) {
            if (round > 0)
                QVERIFY(announce(false));
            const int retryIndex = 3 * round + 2;
            QCOMPARE(m_fake->calls.size(), retryIndex - 1); // the round's SNTP query
            clock->elapse(2ms); // it fails, then the fallback
            clock->elapse(expectedWaits[round] - 1ms);
            QCOMPARE(m_fake->calls.size(), retryIndex);
            clock->elapse(1ms);
            QCOMPARE(m_fake->calls.size(), retryIndex + 1);
            QCOMPARE(m_fake->calls.at(retryIndex).kind, u"retry"_s);
            QCOMPARE(m_fake->gapBefore(retryIndex), expectedWaits[round] + 1ms);
            QCOMPARE(beijing->retryDelay(), expectedNext[round]);
            clock->elapse(1ms);
            QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
                QStringLiteral("重试仍失败: ") + httpsFailure);
        }

        // A retry that succeeds applies its offset and starts the delays over.
        m_fake->https = {std::nullopt, 7.0};
        QVERIFY(announce(false));
        clock->elapse(2ms + 240ms);
        QCOMPARE(m_fake->calls.size(), 15);
        QCOMPARE(m_fake->gapBefore(14), 241ms);
        QCOMPARE(beijing->offset(), 0.0);
        clock->elapse(1ms);
        QCOMPARE(beijing->offset(), 7.0);
        QCOMPARE(beijing->retryDelay(), 60ms);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("HTTPS 备用 · Cloudflare"));
        QCOMPARE(defaults().doubleValue(BeijingClock::lastSyncOffsetKey), 7.0);
    }

    void successfulResyncKeepsTheDelay()
    {
        const MockClock::Guard clock = MockClock::install(start);
        const std::unique_ptr<BeijingClock> beijing = makeClock(retryTiming(60ms, 1000ms));
        beijing->start();
        watchWakeBus();
        clock->elapse(2ms + 60ms + 1ms); // failed, retried, failed again
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s, u"retry"_s}));
        QCOMPARE(beijing->retryDelay(), 120ms);
        m_fake->ntp = {3.0};
        QVERIFY(announce(false));
        clock->elapse(1ms);
        QCOMPARE(beijing->offset(), 3.0);
        QCOMPARE(beijing->retryDelay(), 120ms);
    }

    void resyncCancelsWaitingRetry()
    {
        const MockClock::Guard clock = MockClock::install(start);
        const std::unique_ptr<BeijingClock> beijing = makeClock();
        beijing->start();
        watchWakeBus();
        clock->elapse(2ms);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        m_fake->ntp = {4.0};
        QVERIFY(announce(false));
        clock->elapse(1ms);
        QCOMPARE(beijing->offset(), 4.0);
        clock->elapse(5min); // past the retry's delay
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s, u"ntp"_s}));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey),
            QStringLiteral("NTP · ntp.aliyun.com"));
    }

    void destroyedClockWritesNothing()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {8.0};
        m_fake->ntpDelay = 100ms;
        auto beijing = makeClock();
        beijing->start();
        QCOMPARE(m_fake->calls.size(), 1);
        beijing.reset(); // cancels the synchronisation in flight
        clock->elapse(1h);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("settings.json"))));
        QCOMPARE(m_fake->calls.size(), 1);
    }

    void destroyedClockDropsItsRetry()
    {
        const MockClock::Guard clock = MockClock::install(start);
        auto beijing = makeClock();
        beijing->start();
        clock->elapse(2ms);
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
        beijing.reset();
        clock->elapse(1h); // past the retry's delay, and the hourly resync's
        QCOMPARE(m_fake->kinds(), QStringList({u"ntp"_s, u"fallback"_s}));
        QCOMPARE(defaults().stringValue(BeijingClock::lastSyncSourceKey), syncFailed);
    }

    void withoutSystemBus()
    {
        const MockClock::Guard clock = MockClock::install(start);
        m_fake->ntp = {0.75};
        // The set-up keeps the real system bus, which this process cannot reach.
        const LogCapture capture;
        BeijingClock beijing(fakeSetup());
        beijing.start();
        clock->elapse(1ms);
        QCOMPARE(beijing.offset(), 0.75);
        QVERIFY2(capture.lines().isEmpty(), qPrintable(capture.lines().join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBeijingClock)
#include "tst_beijingclock.moc"
