#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>
#include <optional>

namespace tokala::test {

// A server reply to `request` as a well-behaved SNTP server sends it: mode 4, `stratum`, the
// request's transmit timestamp as originate, `serverTime` (Unix seconds) as receive and transmit.
[[nodiscard]] QByteArray ntpReply(const QByteArray &request, double serverTime, int stratum = 2);

// A UDP server on 127.0.0.1 that records every datagram and answers each with what the handler
// returns (nothing when it returns nullopt: a silent server).
class FakeNtpServer final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<std::optional<QByteArray>(const QByteArray &request)>;

    explicit FakeNtpServer(QObject *parent = nullptr);

    [[nodiscard]] bool start();
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    [[nodiscard]] const QList<QNetworkDatagram> &received() const { return m_received; }

private:
    void readAll();

    QUdpSocket m_socket;
    Handler m_handler;
    QList<QNetworkDatagram> m_received;
};

// A free UDP port on 127.0.0.1 (nothing listens there once this returns).
[[nodiscard]] quint16 freeUdpPort();

// A real chronyd serving SNTP on 127.0.0.1 at a free high port, from the local clock (no upstream
// servers, the system clock left alone). Stopped when destroyed.
class ChronyServer final
{
public:
    ChronyServer() = default;
    ~ChronyServer();
    Q_DISABLE_COPY_MOVE(ChronyServer)

    enum class Outcome { running, unavailable, failed };
    // Starts chronyd and waits until it answers. `unavailable` when chronyd is not installed or we
    // are not root (the reason says which); `failed` when it was there but did not serve.
    [[nodiscard]] Outcome start();
    [[nodiscard]] const QString &reason() const { return m_reason; }
    [[nodiscard]] quint16 port() const { return m_port; }
    void stop();

private:
    [[nodiscard]] bool writeConfig(const QString &path) const;
    [[nodiscard]] bool waitUntilAnswering();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_reason;
};

} // namespace tokala::test
