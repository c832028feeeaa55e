#include "NtpTestServers.h"

#include "AwaitTask.h"

#include "time/NTPClient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace tokala::test {

QByteArray ntpReply(const QByteArray &request, double serverTime, int stratum)
{
    // The packet starts as all zeros; only the first byte, the stratum and the three timestamps
    // are filled in.
    QByteArray reply(NTPClient::packetSize, '\0');
    reply[0] = 0x24; // leap 0, version 4, mode 4
    reply[1] = static_cast<char>(stratum);
    // Copies the request's bytes 40 to 47 into bytes 24 to 31 of the reply.
    reply.replace(24, 8, request.mid(40, 8));
    NTPClient::writeTimestamp(serverTime, reply, 32);
    NTPClient::writeTimestamp(serverTime, reply, 40);
    return reply;
}

FakeNtpServer::FakeNtpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &FakeNtpServer::readAll);
}

bool FakeNtpServer::start()
{
    return m_socket.bind(QHostAddress::LocalHost, 0);
}

void FakeNtpServer::readAll()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        m_received.append(datagram);
        // Without a handler the datagram is still recorded, but nothing is sent back.
        if (!m_handler)
            continue;
        if (const std::optional<QByteArray> answer = m_handler(datagram.data()))
            m_socket.writeDatagram(datagram.makeReply(*answer));
    }
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Binding port 0 lets the system choose a port, and 0 is returned when no port could be had.
    // The probe closes its socket on return, which leaves the port free.
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

ChronyServer::~ChronyServer()
{
    stop();
}

ChronyServer::Outcome ChronyServer::start()
{
    const QString chronyd = QStandardPaths::findExecutable(QStringLiteral("chronyd"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
    // A missing chronyd and a non-root user are both reported as unavailable before any port or
    // file is prepared.
    if (chronyd.isEmpty()) {
        m_reason = QStringLiteral("chronyd is not installed (Debian package chrony)");
        return Outcome::unavailable;
    }
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("chronyd must be started as root to serve on a socket");
        return Outcome::unavailable;
    }
    m_port = freeUdpPort();
    const QString config = m_dir.filePath(QStringLiteral("chrony.conf"));
    if (!m_dir.isValid() || m_port == 0 || !writeConfig(config)) {
        m_reason = QStringLiteral("could not prepare chronyd's configuration");
        return Outcome::failed;
    }
    // Merged channels put chronyd's own messages into readAll, which supplies the failure reason.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -d: stay in the foreground, -x: never touch the system clock.
    m_process.start(chronyd,
        {QStringLiteral("-f"), config, QStringLiteral("-d"), QStringLiteral("-x"),
            QStringLiteral("-u"), QStringLiteral("root")});
    if (!m_process.waitForStarted(5'000) || !waitUntilAnswering()) {
        m_reason = QStringLiteral("chronyd did not answer: ")
            + QString::fromLocal8Bit(m_process.readAll());
        stop();
        return Outcome::failed;
    }
    return Outcome::running;
}

void ChronyServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // chronyd takes about 1.5 s to leave after SIGTERM; nothing of it needs to be kept.
    m_process.terminate();
    if (!m_process.waitForFinished(100)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool ChronyServer::writeConfig(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("local stratum 8\n"
                                        "allow 127.0.0.1\n"
                                        "bindaddress 127.0.0.1\n"
                                        "port %1\n"
                                        "cmdport 0\n"
                                        "bindcmdaddress /\n"
                                        "pidfile %2\n"
                                        "driftfile %3\n")
                             .arg(m_port)
                             .arg(m_dir.filePath(QStringLiteral("chronyd.pid")),
                                 m_dir.filePath(QStringLiteral("drift")));
    // A short write counts as failure.
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

bool ChronyServer::waitUntilAnswering()
{
    // Until chronyd holds its port a query is refused at once; once it does, a query is answered
    // or runs into its deadline.
    const auto running = [this] { return m_process.state() == QProcess::Running; };
    const auto holdsPort = [this] {
        QUdpSocket probe;
        // Binding without sharing fails once some other socket, here chronyd's, holds the port.
        return !probe.bind(QHostAddress::LocalHost, m_port, QAbstractSocket::DontShareAddress);
    };
    // If chronyd exits, the condition is also met; the loop below then finds it not running and
    // returns false.
    if (!waitUntil([&] { return holdsPort() || !running(); }))
        return false;
    const QDeadlineTimer deadline(10'000);
    // Queries repeat for up to ten seconds while chronyd runs, and the first one answered ends the
    // wait.
    while (!deadline.hasExpired() && running()) {
        const NTPResult probe = awaitTask(
            NTPClient::offset(QStringLiteral("127.0.0.1"), 0.25, CancelToken {}, m_port));
        if (probe)
            return true;
    }
    return false;
}

} // namespace tokala::test
