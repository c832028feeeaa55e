/*
 * Caps how many bytes a client may send before it gets a reply. Each accepted socket gets a
 * readyRead counter, and crossing the limit replaces HTTP handling with a drain, a fixed 413 reply
 * and a close. A bytesWritten handler shares the counter and resets it, so each request on a
 * kept-alive connection starts from zero.
 */
#include "ConnectionGuard.h"

#include "Reply.h"

#include <QTcpSocket>

#include <memory>

namespace tokala::devserver {

namespace {

void refuse(QTcpSocket *socket)
{
    // Nothing more of this connection reaches the HTTP server: what still arrives is dropped.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    // An open read transaction would keep discarded bytes for a rollback, so it is committed
    // before the buffer is emptied.
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    const QByteArray body = Reply::httpError(413, QStringLiteral("请求太大了")).body;
    socket->write(QByteArrayLiteral("HTTP/1.1 413 Payload Too Large\r\n"
                                    "Content-Type: application/json; charset=utf-8\r\n"
                                    "Connection: close\r\nContent-Length: ")
        + QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body);
    socket->disconnectFromHost();
}

} // namespace

void guardConnection(QTcpSocket *socket, qint64 limit)
{
    auto received = std::make_shared<qint64>(0);
    // Connected before the HTTP server's own handler, so it sees each chunk first.
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, received, limit] {
        *received += socket->bytesAvailable();
        if (*received > limit)
            refuse(socket);
    });
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [received] { *received = 0; });
}

QTcpSocket *GuardedTcpServer::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        guardConnection(socket, m_limit);
    return socket;
}

QTcpSocket *GuardedSslServer::nextPendingConnection()
{
    QTcpSocket *socket = QSslServer::nextPendingConnection();
    if (socket)
        guardConnection(socket, m_limit);
    return socket;
}

} // namespace tokala::devserver
