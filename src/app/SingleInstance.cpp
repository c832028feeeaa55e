/*
 * Decides at launch whether another copy owns the socket. Under a lock file it connects as a
 * client and sends an activation or quick-add request. If nobody listens, it clears a stale socket
 * and listens itself. As the server, it reads each connection into a buffer capped at readLimit.
 * It aborts anything that cannot become a valid request or outlasts the patience timer. It acts on
 * the bytes only when the peer disconnects, since requests carry no terminator.
 */
#include "app/SingleInstance.h"

#include "util/Logging.h"
#include "util/Timer.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace tokala {
namespace {
// Enough to tell the longest request from a longer one.
constexpr qsizetype readLimit
    = SingleInstance::quickAddPrefix.size() + SingleInstance::quickAddLimit + 1;
// Otherwise a complete activation message would reach the cap and be refused by mayBeRequest.
static_assert(readLimit > SingleInstance::activationMessage.size());

// Whether `received` is, or may still become, a request.
[[nodiscard]] bool mayBeRequest(const QByteArray &received)
{
    // A buffer at readLimit is already one byte longer than the longest valid quick-add request.
    if (received.size() >= readLimit)
        return false;
    // The first two tests keep partial prefixes alive while bytes still arrive. The third keeps
    // any quick-add whose payload is still under the cap. A first byte that starts neither message
    // aborts the connection.
    return SingleInstance::activationMessage.startsWith(received)
        || SingleInstance::quickAddPrefix.startsWith(received)
        || received.startsWith(SingleInstance::quickAddPrefix);
}

// The text of a quick-add request's `payload`; nothing unless it is valid UTF-8 that may travel.
[[nodiscard]] std::optional<QString> quickAddText(QByteArrayView payload)
{
    // Stateless, so a multi-byte character cut off at the payload's end is not held back waiting
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(payload);
    // isQuickAddText rechecks the byte limit and refuses control characters such as newlines.
    if (decoder.hasError() || !SingleInstance::isQuickAddText(text))
        return std::nullopt;
    return text;
}

// Shared through a shared_ptr by the three handlers of one connection, so it lives as long as any
// of them.
struct PendingRequest {
    QByteArray received;
    // Refused or timed out: whatever else happens on the connection no longer counts.
    bool settled = false;
};
} // namespace

SingleInstance::SingleInstance(
    QString socketPath, std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_patience(patience)
{
    // The socket accepts only connections from the same user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // An empty runtime location gives an empty path, which start() reports as unavailable.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/tokala.sock");
}

bool SingleInstance::isQuickAddText(QStringView text)
{
    // Counted in UTF-8 bytes, as sent on the socket; a Chinese character counts as three. Empty
    // text passes.
    if (text.toUtf8().size() > quickAddLimit)
        return false;
    return std::none_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

SingleInstance::Outcome SingleInstance::start(const std::optional<QString> &quickAdd)
{
    // A repeated call on a listening instance returns without probing.
    if (isListening())
        return Outcome::listening;
    if (m_socketPath.isEmpty()) {
        qCWarning(lcApp) << "没有运行时目录，不检查是否已在运行";
        return Outcome::unavailable;
    }

    // Two launches at the same moment must not both conclude that they are the first one. The
    // lock is held only while deciding; a crashed holder's lock counts as stale at once.
    QLockFile decision(m_socketPath + QStringLiteral(".lock"));
    // A failed lock is only logged; the decision goes on without it after waiting up to the
    // patience.
    if (!decision.tryLock(int(m_patience.count())))
        qCWarning(lcApp).noquote() << QStringLiteral("无法锁定：") + decision.fileName();

    // The quick-add text is not validated here; the receiving side checks it.
    const QByteArray request = quickAdd ? quickAddPrefix.toByteArray() + quickAdd->toUtf8()
                                        : activationMessage.toByteArray();
    switch (askRunningInstance(request)) {
    case Probe::handedOver:
        return Outcome::handedOver;
    case Probe::unresponsive:
        return Outcome::unavailable;
    case Probe::staleSocket:
        // Left behind by a process that ended without closing it: nobody listens there.
        QLocalServer::removeServer(m_socketPath);
        break;
    case Probe::nobody:
        break;
    }
    return listen() ? Outcome::listening : Outcome::unavailable;
}

SingleInstance::Probe SingleInstance::askRunningInstance(QByteArrayView request) const
{
    // The same patience bounds connecting, writing and disconnecting, so a hung peer can cost up
    // to three times it.
    const int waitMs = int(m_patience.count());
    QLocalSocket socket;
    socket.connectToServer(m_socketPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(waitMs)) {
        switch (socket.error()) {
        // No socket file means no instance is running. A refused connection means a file with no
        // listener behind it.
        case QLocalSocket::ServerNotFoundError:
            return Probe::nobody;
        case QLocalSocket::ConnectionRefusedError:
            return Probe::staleSocket;
        default:
            qCWarning(lcApp).noquote()
                << QStringLiteral("已在运行的程序没有应答：") + socket.errorString();
            return Probe::unresponsive;
        }
    }

    socket.write(request.data(), request.size());
    const bool written = socket.waitForBytesWritten(waitMs);
    // The server answers only on disconnect, so disconnecting marks the request as complete.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    // Checked after disconnecting, so the socket is closed on both paths.
    if (!written) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("无法唤出已在运行的程序：") + socket.errorString();
        return Probe::unresponsive;
    }
    return Probe::handedOver;
}

bool SingleInstance::listen()
{
    if (m_server.listen(m_socketPath))
        return true;
    qCWarning(lcApp).noquote()
        << QStringLiteral("无法监听 %1：%2").arg(m_socketPath, m_server.errorString());
    return false;
}

void SingleInstance::acceptConnections()
{
    // Drains every queued connection, since one newConnection signal can stand for several.
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        readRequest(socket);
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    // The socket is the server's child and deletes itself once the peer has gone.
    socket->setReadBufferSize(readLimit);
    auto request = std::make_shared<PendingRequest>();

    connect(socket, &QLocalSocket::readyRead, socket, [socket, request] {
        if (request->settled)
            return;
        // Reads only what still fits under readLimit, so received never grows past it.
        request->received += socket->read(readLimit - request->received.size());
        if (!mayBeRequest(request->received)) {
            // Settled before abort so that the disconnected handler, which abort may trigger,
            // ignores this connection.
            request->settled = true;
            socket->abort();
        }
    });
    // this is the context, so answer() never runs once the instance is gone.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, request] {
        socket->deleteLater();
        if (request->settled)
            return;
        request->settled = true;
        // Bytes still buffered when the peer left are taken before answering, as readyRead may not
        // have handled them.
        if (socket->bytesAvailable() > 0)
            request->received += socket->read(readLimit - request->received.size());
        answer(request->received);
    });

    // A child of the socket, so it dies with it. On expiry the request is settled first, so later
    // input no longer counts.
    auto *deadline = new Timer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &Timer::timeout, socket, [socket, request] {
        request->settled = true;
        socket->abort();
    });
    deadline->start(m_patience);
}

void SingleInstance::answer(const QByteArray &received)
{
    // The activation must match exactly.
    if (received == activationMessage) {
        Q_EMIT activationRequested();
        return;
    }
    // Rechecked because the read on disconnect can bring the buffer up to readLimit after the last
    // mayBeRequest test.
    if (!received.startsWith(quickAddPrefix) || received.size() >= readLimit)
        return;
    // An invalid payload is dropped without a signal or log.
    if (const std::optional<QString> text
        = quickAddText(QByteArrayView(received).sliced(quickAddPrefix.size())))
        Q_EMIT quickAddRequested(*text);
}

} // namespace tokala
