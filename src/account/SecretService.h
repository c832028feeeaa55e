#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace tokala {

// How a call to the Secret Service ended.
enum class SecretFailure {
    none,
    unreachable, // no session bus, no service on it, or the service went away
    timedOut,
    refused, // an error answer, or an answer of the wrong type
    dismissed, // the user closed the keyring's prompt
    tooLarge, // a secret above SecretService::maxSecretSize
};

struct SecretOutcome final {
    SecretFailure failure = SecretFailure::none;
    QString detail;

    [[nodiscard]] bool ok() const { return failure == SecretFailure::none; }
};

// What a lookup found: the secret of the first matching item, or nothing when none matches.
struct SecretLookup final {
    SecretOutcome outcome;
    std::optional<QByteArray> secret;
};

// A client of the freedesktop Secret Service (org.freedesktop.secrets: GNOME Keyring, KeePassXC,
// KWallet…) on Qt D-Bus, for items found by their attributes. Everything one object does is
// bounded by the deadline it is made with, and every answer is checked for its D-Bus type
// before it is read: a wrong answer is a failure, never a crash.
//
// Secrets travel in a "plain" session: unencrypted over the user's own session bus, which only
// the user's processes can reach.
class SecretService final
{
public:
    using Attributes = QMap<QString, QString>;
    static constexpr qsizetype maxSecretSize = 64 * 1024;

    SecretService(QDBusConnection bus, QDeadlineTimer deadline);
    Q_DISABLE_COPY_MOVE(SecretService)
    ~SecretService() = default;

    // The secret of the first item with all of `attributes`, unlocking it when it is locked.
    [[nodiscard]] QCoro::Task<SecretLookup> lookup(Attributes attributes);
    // Stores `secret` (text/plain) in the default collection, replacing an item with the same
    // attributes; creates the default collection when there is none.
    [[nodiscard]] QCoro::Task<SecretOutcome> store(
        QString label, Attributes attributes, QByteArray secret);
    // Deletes every item with all of `attributes`. Nothing to delete is no failure.
    [[nodiscard]] QCoro::Task<SecretOutcome> clear(Attributes attributes);

private:
    struct Answer final {
        SecretOutcome outcome;
        QString errorName;
        QVariantList arguments;
    };
    struct Found final {
        SecretOutcome outcome;
        QList<QDBusObjectPath> unlocked;
        QList<QDBusObjectPath> locked;
    };
    struct PathAnswer final {
        SecretOutcome outcome;
        QDBusObjectPath path;
    };

    // One method call whose answer must have the D-Bus signature `answerSignature`.
    [[nodiscard]] QCoro::Task<Answer> call(QString path, QString interface, QString method,
        QVariantList arguments, QString answerSignature);
    [[nodiscard]] QCoro::Task<Found> search(Attributes attributes);
    [[nodiscard]] QCoro::Task<SecretOutcome> unlock(QList<QDBusObjectPath> objects);
    [[nodiscard]] QCoro::Task<SecretOutcome> followPrompt(QDBusObjectPath prompt);
    [[nodiscard]] QCoro::Task<PathAnswer> openSession();
    void closeSession(const QDBusObjectPath &session);
    [[nodiscard]] QCoro::Task<SecretLookup> secretOf(QDBusObjectPath item);
    [[nodiscard]] QCoro::Task<PathAnswer> defaultCollection();
    [[nodiscard]] QCoro::Task<PathAnswer> createDefaultCollection();
    [[nodiscard]] QCoro::Task<Answer> createItem(
        QDBusObjectPath collection, QVariantMap properties, QByteArray secret);
    [[nodiscard]] QCoro::Task<SecretOutcome> deleteItem(QDBusObjectPath item);

    QDBusConnection m_bus;
    QDeadlineTimer m_deadline;
};

} // namespace tokala
