#include "platform/SessionBusLoss.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gio/gio.h>

namespace tokala {
namespace {

// Without an address GLib would start a bus of its own ("autolaunch"); a program that finds no
// session bus must not create one just to configure it.
bool sessionBusAddressKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

void surviveSessionBusLoss()
{
    static GDBusConnection *kept = nullptr;
    if (kept || !sessionBusAddressKnown())
        return;
    // GLib shares one session connection in the process, held weakly: a reference kept here
    // makes sure every later user gets this very connection, with the setting made below.
    kept = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (kept)
        g_dbus_connection_set_exit_on_close(kept, FALSE);
}

} // namespace tokala
