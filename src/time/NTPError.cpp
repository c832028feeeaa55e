/*
 * Sorts socket failures into NTPError kinds and gives each kind its fixed user-facing text.
 */
#include "time/NTPError.h"

namespace tokala {

NTPError NTPError::transport(QAbstractSocket::SocketError error, QString text)
{
    if (error == QAbstractSocket::ConnectionRefusedError)
        return refused(std::move(text));
    return network(std::move(text));
}

QString NTPError::description() const
{
    switch (m_kind) {
    case Kind::invalidResponse:
        return QStringLiteral("服务器返回无效时间数据");
    case Kind::refused:
        return QStringLiteral("连接被拒绝");
    case Kind::network:
        return QStringLiteral("网络不可用");
    // Timeout leaves the switch and reaches the final return, as does any value outside the enum.
    case Kind::timeout:
        break;
    }
    return QStringLiteral("服务器无响应");
}

} // namespace tokala
