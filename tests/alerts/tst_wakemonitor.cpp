// The wake monitor against logind's signal, sent on the test's private bus by a stand-in that
// owns logind's name.
#include "AwaitTask.h"

#include "platform/WakeMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;

namespace {

const QString logindName = QStringLiteral("org.freedesktop.login1");

void sendPrepareForSleep(QDBusConnection &bus, bool goingToSleep)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << goingToSleep;
    QVERIFY(bus.send(signal));
}

} // namespace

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
        WakeMonitor monitor(QDBusConnection::sessionBus());
        QVERIFY(monitor.isWatching());
        QSignalSpy woke(&monitor, &WakeMonitor::woke);
        QTest::qWait(50); // the match rule reaches the bus
        for (const bool goingToSleep : signals)
            sendPrepareForSleep(m_logind, goingToSleep);
        // A final wake marks the end of what was sent.
        sendPrepareForSleep(m_logind, false);
        QVERIFY(waitUntil([&] { return woke.count() == wakes + 1; }, 3'000));
        QTest::qWait(50);
        QCOMPARE(woke.count(), wakes + 1);
    }

    void ignoresTheSignalFromAnyoneButLogind()
    {
        WakeMonitor monitor(QDBusConnection::sessionBus());
        QSignalSpy woke(&monitor, &WakeMonitor::woke);
        QTest::qWait(50);
        sendPrepareForSleep(m_stranger, false);
        QTest::qWait(200);
        QCOMPARE(woke.count(), 0);
        sendPrepareForSleep(m_logind, false);
        QVERIFY(waitUntil([&] { return woke.count() == 1; }, 3'000));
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
