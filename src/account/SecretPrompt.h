#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <optional>

namespace tokala {

// What is left of `deadline`, as a D-Bus call timeout in milliseconds: 0 once it has passed.
[[nodiscard]] int millisecondsLeft(const QDeadlineTimer &deadline);

// One prompt of the Secret Service (org.freedesktop.Secret.Prompt): the service asks the user,
// e.g. for the keyring's password, and answers with Completed(dismissed, result). The keyring
// shows its own dialog; we only start it and wait for its end.
class SecretPrompt final : public QObject
{
    Q_OBJECT

public:
    enum class Ending { completed, dismissed, failed, timedOut };
    struct Outcome final {
        Ending ending = Ending::failed;
        QString detail;
    };

    // Shows the prompt at `path` of `service` and waits for its answer until `deadline`; a prompt
    // still open then is dismissed.
    [[nodiscard]] static QCoro::Task<Outcome> run(
        QDBusConnection bus, QString service, QDBusObjectPath path, QDeadlineTimer deadline);

    ~SecretPrompt() override;
    Q_DISABLE_COPY_MOVE(SecretPrompt)

Q_SIGNALS:
    void ended();

private Q_SLOTS:
    void handleCompleted(bool dismissed, const QDBusVariant &result);

private:
    SecretPrompt(QDBusConnection bus, QString service, QString path);

    [[nodiscard]] QDBusMessage promptCall(const QString &method) const;
    [[nodiscard]] QCoro::Task<Outcome> start(QDeadlineTimer deadline);

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    bool m_subscribed = false;
    // Set by Completed, which may arrive before the answer to Prompt().
    std::optional<bool> m_dismissed;
};

} // namespace tokala
