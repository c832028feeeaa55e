/*
 * Exports this object on the session bus with its slots, signals and properties, then takes the
 * watcher's service name, so start stops at the first step that fails. Item registrations are kept
 * and signalled; host registrations are only signalled.
 */
#include "TrayWatcher.h"

namespace tokala::bench {

TrayWatcher::TrayWatcher(QObject *parent)
    : QObject(parent)
{ }

bool TrayWatcher::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected()
        && bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties)
        && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void TrayWatcher::RegisterStatusNotifierItem(const QString &service)
{
    // A service that registers twice is listed twice.
    m_items.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
}

void TrayWatcher::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}

} // namespace tokala::bench
