#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

namespace tokala::test {

// A Secret Service (org.freedesktop.secrets) of one item, whose answers a test chooses: right
// ones, ones of the wrong D-Bus type, an oversized secret, a locked item whose unlock prompt
// the user dismisses or accepts, a keyring without a default collection. It records the methods
// called, in order.
class FakeSecretService final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    enum class Behaviour {
        normal,
        wrongSearchAnswer, // SearchItems answers a string
        wrongSecretAnswer, // GetSecret answers a string
        hugeSecret, // a secret one byte above 64 KiB
        lockedPromptDismissed,
        lockedPromptAccepted,
    };

    FakeSecretService() = default;
    ~FakeSecretService() override = default;
    Q_DISABLE_COPY_MOVE(FakeSecretService)

    // Takes the service's name on `bus`.
    [[nodiscard]] bool registerOn(QDBusConnection bus);

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    void setSecret(QByteArray secret) { m_secret = std::move(secret); }
    void setHasDefaultCollection(bool has) { m_hasDefault = has; }
    // The methods called so far, without Session.Close (sent without waiting for an answer).
    [[nodiscard]] QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // What the last CreateItem was given.
    [[nodiscard]] QString createdLabel() const { return m_createdLabel; }
    [[nodiscard]] QMap<QString, QString> createdAttributes() const { return m_createdAttributes; }
    [[nodiscard]] QByteArray createdSecret() const { return m_createdSecret; }
    [[nodiscard]] QString createdContentType() const { return m_createdContentType; }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    [[nodiscard]] QDBusMessage answer(const QDBusMessage &message);
    void recordCreateItem(const QDBusMessage &message);
    void completePrompt(const QDBusConnection &connection);

    Behaviour m_behaviour = Behaviour::normal;
    QByteArray m_secret = "token";
    bool m_hasDefault = true;
    bool m_creatingCollection = false;
    QStringList m_calls;
    QString m_createdLabel;
    QMap<QString, QString> m_createdAttributes;
    QByteArray m_createdSecret;
    QString m_createdContentType;
};

} // namespace tokala::test
