// The wake monitor against logind's signal, sent on the test's private bus by a stand-in that
// owns logind's name.
//
// That nothing more arrives is checked behind a marker: a signal of the test's own, sent after
// the others by the same connection. The bus keeps one sender's messages in order, so once the
// marker is in, everything sent before it has been handled.
#include "AwaitTask.h"
#include "Settle.h"

#include "platform/WakeMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;

namespace {

const QString logindName = QStringLiteral("org.freedesktop.login1");
const QString markerPath = QStringLiteral("/org/tokala/WakeMonitorTest");
const QString markerInterface = QStringLiteral("org.tokala.WakeMonitorTest");
const QString markerName = QStringLiteral("Marker");

void sendPrepareForSleep(QDBusConnection &bus, bool goingToSleep)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << goingToSleep;
    QVERIFY(bus.send(signal));
}

} // namespace

// Counts the markers that reach the session bus connection the wake monitor listens on.
class MarkerListener final : public QObject
{
    Q_OBJECT

public:
    MarkerListener()
    {
        m_listening = QDBusConnection::sessionBus().connect(
            QString(), markerPath, markerInterface, markerName, this, SLOT(arrive()));
        syncWithBus(QDBusConnection::sessionBus()); // the match rule is in place
    }
    ~MarkerListener() override
    {
        QDBusConnection::sessionBus().disconnect(
            QString(), markerPath, markerInterface, markerName, this, SLOT(arrive()));
    }
    Q_DISABLE_COPY_MOVE(MarkerListener)

    [[nodiscard]] bool isListening() const { return m_listening; }

    // Sends a marker from `bus` after what it sent before, and waits until it is in.
    [[nodiscard]] bool passMarker(QDBusConnection &bus)
    {
        const int before = m_arrived;
        if (!bus.send(QDBusMessage::createSignal(markerPath, markerInterface, markerName)))
            return false;
        return waitUntil([&] { return m_arrived > before; }, 3'000);
    }

private Q_SLOTS:
    void arrive() { ++m_arrived; }

private:
    bool m_listening = false;
    int m_arrived = 0;
};

class TestWakeMonitor final : public QObject
{
    Q_OBJECT

private:
    // A second connection to the private bus that plays logind.
    QDBusConnection m_logind
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    // A third that does not own logind's name.
    QDBusConnection m_stranger
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_logind.isConnected());
        QVERIFY(m_stranger.isConnected());
        QVERIFY(m_logind.registerService(logindName));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    }

    void wokeOnlyAfterSleep_data()
    {
        QTest::addColumn<QList<bool>>("signals"); // PrepareForSleep arguments, in order
        QTest::addColumn<int>("wakes");
        QTest::newRow("going to sleep") << QList<bool> {true} << 0;
        QTest::newRow("sleep then wake") << QList<bool> {true, false} << 1;
        QTest::newRow("two nights") << QList<bool> {true, false, true, false} << 2;
    }

    void wokeOnlyAfterSleep()
    {
        QFETCH(QList<bool>, signals);
        QFETCH(int, wakes);
        MarkerListener marker;
        QVERIFY(marker.isListening());
        WakeMonitor monitor(QDBusConnection::sessionBus());
        QVERIFY(monitor.isWatching());
        QSignalSpy woke(&monitor, &WakeMonitor::woke);
        syncWithBus(QDBusConnection::sessionBus()); // the monitor's match rule is in place
        for (const bool goingToSleep : signals)
            sendPrepareForSleep(m_logind, goingToSleep);
        // A final wake shows the monitor hears logind in every row.
        sendPrepareForSleep(m_logind, false);
        QVERIFY(marker.passMarker(m_logind));
        QCOMPARE(woke.count(), wakes + 1);
    }

    void ignoresTheSignalFromAnyoneButLogind()
    {
        MarkerListener marker;
        QVERIFY(marker.isListening());
        WakeMonitor monitor(QDBusConnection::sessionBus());
        QSignalSpy woke(&monitor, &WakeMonitor::woke);
        syncWithBus(QDBusConnection::sessionBus());
        sendPrepareForSleep(m_stranger, false);
        QVERIFY(marker.passMarker(m_stranger));
        QCOMPARE(woke.count(), 0);
        sendPrepareForSleep(m_logind, false);
        QVERIFY(marker.passMarker(m_logind));
        QCOMPARE(woke.count(), 1);
    }

    void withoutABusThereIsNoSignalAndNoError()
    {
        // Nothing listens there: like a machine without a system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
        const WakeMonitor systemMonitor;
        QVERIFY(!systemMonitor.isWatching());
        const WakeMonitor unconnected(QDBusConnection(QStringLiteral("no such connection")));
        QVERIFY(!unconnected.isWatching());
    }
};

QTEST_GUILESS_MAIN(TestWakeMonitor)
#include "tst_wakemonitor.moc"
