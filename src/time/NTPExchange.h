#pragma once

#include "time/NTPError.h"
#include "util/Timer.h"

#include <QByteArray>
#include <QObject>
#include <QUdpSocket>

#include <chrono>
#include <optional>

namespace tokala {

// One SNTP exchange with one server: a datagram out, a datagram in, bounded by a deadline.
// NTPClient::offset runs one per query; it is a class of its own so that its once-only
// completion can be tested.
//
// It completes exactly once. Every path that can end it — the reply, a socket error, the
// deadline, cancellation — runs on the thread that owns it (the main thread's event loop; the
// UDP socket never blocks), one after the other, and each goes through `finish`, which tests and
// sets the result in one step. So no lock is needed: whichever path comes first wins, and the
// later ones find the result already set and do nothing. `finish` closes the socket and stops
// the deadline at once.
class NTPExchange final : public QObject
{
    Q_OBJECT

public:
    NTPExchange(QString host, quint16 port, std::chrono::milliseconds timeout);
    ~NTPExchange() override;
    Q_DISABLE_COPY_MOVE(NTPExchange)

    // Looks up the host, then sends the request as soon as the socket is ready. `cancel` ends the
    // exchange with Cancelled, at once if it is cancelled already.
    void start(const CancelToken &cancel);

    // Ends the exchange with `result` unless it has already ended; true for the call that ended
    // it. Emits `finished` once.
    bool finish(NTPResult result);

    [[nodiscard]] bool isFinished() const { return m_result.has_value(); }
    // The outcome; only once finished.
    [[nodiscard]] const NTPResult &result() const { return *m_result; }
    [[nodiscard]] QAbstractSocket::SocketState socketState() const { return m_socket.state(); }

Q_SIGNALS:
    void finished();

private:
    void sendRequest();
    void receiveReply();
    void failOnSocketError();

    QString m_host;
    quint16 m_port = 0;
    std::chrono::milliseconds m_timeout;
    QUdpSocket m_socket;
    Timer m_deadline;
    QByteArray m_request;
    double m_sentAt = 0;
    bool m_sent = false;
    std::optional<NTPResult> m_result;
};

} // namespace tokala
