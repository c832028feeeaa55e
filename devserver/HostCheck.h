#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tokala::devserver {

// Whether a request's Host header names this server the way its clients reach it: 127.0.0.1,
// where it listens, or localhost, with the port it listens on. The port may be left out only
// where it is the scheme's default (80, or 443 with TLS), as clients then leave it out. Any other
// name is refused: a web page whose own name has been pointed at 127.0.0.1 (DNS rebinding) sends
// that name.
[[nodiscard]] bool namesThisServer(const QByteArray &host, quint16 port, bool tls);

} // namespace tokala::devserver
