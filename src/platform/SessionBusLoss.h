#pragma once

namespace tokala {

// GLib, which the keyring library uses to reach the Secret Service, ends the whole process
// (raise(SIGTERM)) when its connection to the session bus closes: a restarted or crashed D-Bus
// session would take the program and its pending alerts with it. This turns that off for the
// shared session connection and keeps the connection for the life of the process, so that the
// keyring and the notifications merely become unavailable. Does nothing when no session bus can
// be found. Call once, early in main().
void surviveSessionBusLoss();

} // namespace tokala
