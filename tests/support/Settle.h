#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace tokala::test {

// Runs what the event loop has queued: posted events, queued signals, resumed coroutines and
// zero-delay timers, and what those queue in turn. Nothing here waits for time to pass.
inline void runPendingEvents()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A round trip to the bus daemon. The bus handles one connection's messages in order, so once
// this returns, everything `connection` sent before (a match rule, a signal, a call) has
// reached the bus.
inline void syncWithBus(const QDBusConnection &connection)
{
    (void)connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

} // namespace tokala::test
