#pragma once

#include "util/Cancellation.h"
#include "util/Expected.h"

#include <QAbstractSocket>
#include <QString>

namespace tokala {

// Why an SNTP query gave no offset. The description shown to the user is fixed per kind; the
// payload (the defect of a reply, or the transport's own error text) is kept for diagnosis only.
class NTPError final
{
public:
    enum class Kind { invalidResponse, refused, network, timeout };

    [[nodiscard]] static NTPError invalidResponse(QString defect)
    {
        return {Kind::invalidResponse, std::move(defect)};
    }
    // Nothing listens on the server's port: the kernel answered "port unreachable".
    [[nodiscard]] static NTPError refused(QString transportError)
    {
        return {Kind::refused, std::move(transportError)};
    }
    [[nodiscard]] static NTPError network(QString transportError)
    {
        return {Kind::network, std::move(transportError)};
    }
    // A failure of the socket: `refused` for a refused connection, `network` for any other.
    [[nodiscard]] static NTPError transport(QAbstractSocket::SocketError error, QString text);
    [[nodiscard]] static NTPError timeout() { return {Kind::timeout, {}}; }

    NTPError() = default;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &payload() const { return m_payload; }
    // "服务器返回无效时间数据", "连接被拒绝", "网络不可用" or "服务器无响应".
    [[nodiscard]] QString description() const;

    friend bool operator==(const NTPError &, const NTPError &) = default;

private:
    NTPError(Kind kind, QString payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    { }

    Kind m_kind = Kind::timeout;
    QString m_payload;
};

// An offset in seconds, or why there is none.
using NTPResult = Expected<double, OrCancelled<NTPError>>;

} // namespace tokala
