/*
 * Subscribes to logind's PrepareForSleep signal on the given D-Bus connection and turns its false
 * argument, sent after resume, into `woke`. The constructor makes the subscription, and the
 * destructor undoes it only if it succeeded.
 */
#include "platform/WakeMonitor.h"

namespace tokala {
namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");
} // namespace

WakeMonitor::WakeMonitor(QObject *parent)
    : WakeMonitor(QDBusConnection::systemBus(), parent)
{ }

WakeMonitor::WakeMonitor(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // With an unconnected bus, m_watching stays false, so nothing is ever received and the
    // destructor skips the disconnect.
    if (!m_bus.isConnected())
        return;
    m_watching
        = m_bus.connect(service, path, interface, signal, this, SLOT(handlePrepareForSleep(bool)));
}

WakeMonitor::~WakeMonitor()
{
    if (m_watching)
        m_bus.disconnect(service, path, interface, signal, this, SLOT(handlePrepareForSleep(bool)));
}

void WakeMonitor::handlePrepareForSleep(bool goingToSleep)
{
    // The true call before sleeping is ignored, and only the one after waking is passed on.
    if (!goingToSleep)
        Q_EMIT woke();
}

} // namespace tokala
