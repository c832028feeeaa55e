#pragma once

#include <QNetworkReply>
#include <QString>

namespace tokala {

// The user-facing Chinese description of a transport failure. Qt's own error strings are English
// and name internals; the user sees one of these instead.
[[nodiscard]] QString networkErrorText(QNetworkReply::NetworkError error);

// True for failures below HTTP (connection, DNS, TLS, timeout, proxy, protocol): the request
// never got a usable answer, even if a status line had already arrived.
[[nodiscard]] bool isTransportFailure(QNetworkReply::NetworkError error);

} // namespace tokala
