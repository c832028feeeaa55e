#include "HostCheck.h"

namespace tokala::devserver {

bool namesThisServer(const QByteArray &host, quint16 port, bool tls)
{
    const QByteArray name = host.trimmed().toLower();
    const QByteArray suffix = ':' + QByteArray::number(port);
    const bool defaultPort = port == (tls ? 443 : 80);
    for (const QByteArray &local :
        {QByteArrayLiteral("127.0.0.1"), QByteArrayLiteral("localhost")}) {
        if (name == local + suffix || (defaultPort && name == local))
            return true;
    }
    return false;
}

} // namespace tokala::devserver
