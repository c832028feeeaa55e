/*
 * Serves canned HTTP/1.1 answers on 127.0.0.1. Each accepted socket keeps its unparsed bytes in a
 * socket property. readFrom cuts complete requests off that buffer with takeRequest, records each
 * one, asks the handler for a response and passes it to answer. answer writes one reply and closes
 * the connection, either at once or after the response's delay. respondWith or setHandler replaces
 * the handler; the constructor installs one giving 200 with an empty JSON envelope.
 */
#include "LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tokala::test {
namespace {

constexpr char bufferProperty[] = "tokala_buffer";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Any other status still gets a reason phrase, since the status line needs one.
        return "Status";
    }
}

// Parses one complete request from the front of `buffer`, removing it; false when incomplete.
bool takeRequest(QByteArray &buffer, RecordedRequest &request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = QString::fromUtf8(requestLine.value(1));
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Values are kept as sent, trailing spaces included, so tests see exact header bytes.
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon and lines that start with one.
        if (colon <= 0)
            continue;
        QByteArray value = line.mid(colon + 1);
        while (value.startsWith(' '))
            value.remove(0, 1);
        // Names are lower-cased, and a repeated header keeps the value seen last.
        request.headers.insert(line.left(colon).trimmed().toLower(), value);
    }
    // A missing or unreadable Content-Length counts as 0. Example: with headers ending at index 40
    // and Content-Length 3, the buffer must hold 40 + 4 + 3 = 47 bytes. With fewer, the buffer is
    // left as it was for the next read.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    respondWith({200, QByteArrayLiteral(R"({"code":0,"data":{}})")});
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

bool LoopbackHttpServer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::url(const QString &suffix) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + suffix;
}

void LoopbackHttpServer::respondWith(CannedResponse response)
{
    m_handler = [response](const RecordedRequest &) { return response; };
}

quint16 LoopbackHttpServer::closedPort()
{
    // Closing the probe frees its port, so nothing listens there unless another process takes it
    // meanwhile.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9; // discard port: nothing listens there on a test machine
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting the socket to the server deletes it with the server; a disconnected socket
        // deletes itself later.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket)
{
    // Bytes left over from an earlier read are kept on the socket itself, so a request split
    // across reads is parsed once it is complete.
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    RecordedRequest request;
    while (takeRequest(buffer, request)) {
        m_requests.append(request);
        const CannedResponse response = m_handler(request);
        if (response.delayMs > 0) {
            // The QPointer turns null once the disconnected socket is deleted, so a late answer is
            // dropped instead of written to a deleted socket.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
                if (guarded)
                    answer(guarded, response);
            });
        } else {
            answer(socket, response);
        }
    }
    socket->setProperty(bufferProperty, buffer);
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const CannedResponse &response)
{
    // hangUp aborts the socket, so the client sees the connection drop with no reply.
    if (response.hangUp) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    socket->disconnectFromHost();
}

} // namespace tokala::test
