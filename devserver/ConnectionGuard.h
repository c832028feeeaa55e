#pragma once

#include <QSslServer>
#include <QTcpServer>

class QTcpSocket;

namespace tokala::devserver {

// Limits how many bytes a client may send for one request before the server has answered: past
// `limit` the connection gets "413 Payload Too Large" and is closed, so a huge upload never
// piles up in memory. (Requests below the limit but above the body limit are refused with 413
// after they arrived.)
void guardConnection(QTcpSocket *socket, qint64 limit);

// Listening sockets whose connections are guarded as above.
class GuardedTcpServer final : public QTcpServer
{
public:
    explicit GuardedTcpServer(qint64 limit, QObject *parent = nullptr)
        : QTcpServer(parent)
        , m_limit(limit)
    { }

    QTcpSocket *nextPendingConnection() override;

private:
    qint64 m_limit = 0;
};

class GuardedSslServer final : public QSslServer
{
public:
    explicit GuardedSslServer(qint64 limit, QObject *parent = nullptr)
        : QSslServer(parent)
        , m_limit(limit)
    { }

    QTcpSocket *nextPendingConnection() override;

private:
    qint64 m_limit = 0;
};

} // namespace tokala::devserver
