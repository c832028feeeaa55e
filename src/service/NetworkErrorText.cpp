/*
 * Maps Qt network errors to Chinese messages for the user. It also sorts failures below HTTP from
 * answers the server gave. networkErrorText folds related codes, such as all proxy errors, into
 * one message and falls back to a general one.
 */
#include "service/NetworkErrorText.h"

namespace tokala {

QString networkErrorText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("未能连接到服务器。");
    case E::RemoteHostClosedError:
        return QStringLiteral("网络连接已中断。");
    case E::HostNotFoundError:
        return QStringLiteral("未能找到使用指定主机名的服务器。");
    case E::TimeoutError:
    case E::OperationCanceledError: // only our own timeouts cancel a request
        return QStringLiteral("请求超时。");
    case E::SslHandshakeFailedError:
        return QStringLiteral("发生了 SSL 错误，无法建立与该服务器的安全连接。");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case E::TooManyRedirectsError:
        return QStringLiteral("重定向次数过多。");
    case E::InsecureRedirectError:
        return QStringLiteral("服务器把请求转向了不安全的地址。");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return QStringLiteral("无法通过代理服务器连接。");
    case E::ProtocolUnknownError:
        return QStringLiteral("不支持的网址。");
    default:
        return QStringLiteral("网络连接失败。");
    }
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    // Qt numbers its errors in bands of a hundred: 1–99 connection, 101–199 proxy, 301–399
    // protocol. The 201–299 content errors and 401–499 server errors stem from HTTP statuses and
    // are left out. So ContentNotFoundError (203) gives false, TimeoutError (4) gives true and
    // NoError (0) gives false.
    const bool connectionLevel = code >= 1 && code < 200; // network and proxy errors
    const bool protocolLevel = code >= 300 && code < 400;
    return connectionLevel || protocolLevel;
}

} // namespace tokala
