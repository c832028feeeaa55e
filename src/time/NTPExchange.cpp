#include "time/NTPExchange.h"

#include "time/NTPClient.h"
#include "time/UnixTime.h"

#include <QNetworkDatagram>

namespace tokala {
namespace {
// A time server's reply is read up to this size; anything beyond is dropped by the socket.
constexpr qint64 largestReply = 64 * 1024;
} // namespace

NTPExchange::NTPExchange(QString host, quint16 port, std::chrono::milliseconds timeout)
    : m_host(std::move(host))
    , m_port(port)
    , m_timeout(timeout)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(
        &m_deadline, &Timer::timeout, this, [this] { finish(unexpected(NTPError::timeout())); });
    connect(&m_socket, &QUdpSocket::connected, this, &NTPExchange::sendRequest);
    connect(&m_socket, &QUdpSocket::readyRead, this, &NTPExchange::receiveReply);
    connect(&m_socket, &QUdpSocket::errorOccurred, this, &NTPExchange::failOnSocketError);
}

NTPExchange::~NTPExchange() = default;

void NTPExchange::start(const CancelToken &cancel)
{
    m_deadline.start(m_timeout);
    cancel.onCancel(this, [this] { finish(unexpected(Cancelled {})); });
    if (!isFinished())
        m_socket.connectToHost(m_host, m_port);
}

bool NTPExchange::finish(NTPResult result)
{
    if (m_result)
        return false;
    m_result.emplace(std::move(result));
    m_deadline.stop();
    m_socket.abort();
    Q_EMIT finished();
    return true;
}

void NTPExchange::sendRequest()
{
    if (isFinished() || m_sent)
        return;
    m_sentAt = UnixTime::now();
    m_request = NTPClient::requestPacket(m_sentAt);
    m_sent = true;
    if (m_socket.write(m_request) != m_request.size())
        failOnSocketError();
}

void NTPExchange::receiveReply()
{
    if (isFinished() || !m_sent)
        return;
    const double receivedAt = UnixTime::now();
    // With a size given, Qt reads at once and reports the kernel's own error (a refused port)
    // instead of an unknown one; only the first 48 bytes of a reply are ever used.
    const QNetworkDatagram datagram = m_socket.receiveDatagram(largestReply);
    if (!datagram.isValid()) {
        failOnSocketError();
        return;
    }
    const QByteArray reply = datagram.data();
    if (reply.isEmpty()) {
        finish(unexpected(NTPError::invalidResponse(QStringLiteral("空响应"))));
        return;
    }
    Expected<double, NTPError> offset = NTPClient::offset(reply, m_request, m_sentAt, receivedAt);
    if (offset)
        finish(*offset);
    else
        finish(unexpected(offset.error()));
}

void NTPExchange::failOnSocketError()
{
    finish(unexpected(NTPError::transport(m_socket.error(), m_socket.errorString())));
}

} // namespace tokala
