#pragma once

#include <QByteArrayView>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalSocket;

namespace tokala {

// Keeps one running program per user. The first launch listens on a local socket in the user's
// runtime directory; a later launch finds it, asks it to show its windows and ends.
//
// The request is the exact bytes of `activationMessage` followed by the sender closing the
// connection; anything else is dropped. Only the user's own processes may connect.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        listening, // this process is the running one and waits for later launches
        handedOver, // another process runs and has been asked to show itself
        unavailable, // the socket could not be set up; this process runs on its own
    };
    Q_ENUM(Outcome)

    static constexpr QByteArrayView activationMessage {"tokala:activate\n"};
    static constexpr std::chrono::milliseconds defaultPatience {1000};

    // `patience` bounds each wait: connecting and sending as a later launch, and how long the
    // running one keeps a connection that has not yet delivered its request.
    explicit SingleInstance(QString socketPath,
        std::chrono::milliseconds patience = defaultPatience, QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // "tokala.sock" in the user's runtime directory; empty if there is none.
    [[nodiscard]] static QString defaultSocketPath();

    [[nodiscard]] const QString &socketPath() const { return m_socketPath; }
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }

    // Hands over to a running process if there is one, else starts listening. Blocks for at most
    // a few multiples of `patience`, and only when another process holds the socket.
    [[nodiscard]] Outcome start();

Q_SIGNALS:
    // A later launch asked this process to show itself.
    void activationRequested();

private:
    enum class Probe { handedOver, nobody, staleSocket, unresponsive };

    [[nodiscard]] Probe askRunningInstance() const;
    [[nodiscard]] bool listen();
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    std::chrono::milliseconds m_patience;
    QLocalServer m_server;
};

} // namespace tokala
