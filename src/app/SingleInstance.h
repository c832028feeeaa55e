#pragma once

#include <QByteArrayView>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalSocket;

namespace tokala {

// Keeps one running program per user. The first launch listens on a local socket in the user's
// runtime directory; a later launch finds it, asks it to show its windows (or to open the quick
// add) and ends.
//
// A request is what the sender wrote before closing the connection: the exact bytes of
// `activationMessage`, or `quickAddPrefix` followed by the text to add in UTF-8 (at most
// `quickAddLimit` bytes, no control characters; possibly empty). Anything else is dropped. Only
// the user's own processes may connect.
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
    static constexpr QByteArrayView quickAddPrefix {"tokala:quick-add\n"};
    static constexpr qsizetype quickAddLimit = 4096;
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

    // Whether `text` may travel as a quick add: at most `quickAddLimit` bytes in UTF-8 and no
    // control characters.
    [[nodiscard]] static bool isQuickAddText(QStringView text);

    // Hands over to a running process if there is one, else starts listening. The request handed
    // over is an activation, or a quick add of `quickAdd` when given. Blocks for at most a few
    // multiples of `patience`, and only when another process holds the socket.
    [[nodiscard]] Outcome start(const std::optional<QString> &quickAdd = std::nullopt);

Q_SIGNALS:
    // A later launch asked this process to show itself.
    void activationRequested();
    // A later launch asked this process to open its quick add with `text` (perhaps empty).
    void quickAddRequested(const QString &text);

private:
    enum class Probe { handedOver, nobody, staleSocket, unresponsive };

    [[nodiscard]] Probe askRunningInstance(QByteArrayView request) const;
    [[nodiscard]] bool listen();
    void acceptConnections();
    void readRequest(QLocalSocket *socket);
    // Emits the signal `received` asks for, if it is a request at all.
    void answer(const QByteArray &received);

    QString m_socketPath;
    std::chrono::milliseconds m_patience;
    QLocalServer m_server;
};

} // namespace tokala
