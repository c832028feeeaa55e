/*
 * Plays a Secret Service on a D-Bus connection for tests: every call under the service's root path
 * reaches handleMessage. That records the method name, sends answer()'s canned reply, and after a
 * Prompt call also emits that prompt's Completed signal. The chosen Behaviour shapes the replies.
 * m_creatingCollection carries a CreateCollection through to the next prompt completion, which
 * then reports the new collection and turns the default alias on. The last CreateItem's label,
 * attributes, secret and content type are kept for the test to read.
 */
#include "FakeSecretService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tokala::test {
namespace {

// Registered with SubPath, so the collection, item, session and prompt paths below all reach
// handleMessage without being registered one by one.
const QString root = QStringLiteral("/org/freedesktop/secrets");
const QDBusObjectPath collection(QStringLiteral("/org/freedesktop/secrets/collection/login"));
const QDBusObjectPath item(QStringLiteral("/org/freedesktop/secrets/collection/login/1"));
const QDBusObjectPath session(QStringLiteral("/org/freedesktop/secrets/session/1"));
const QDBusObjectPath prompt(QStringLiteral("/org/freedesktop/secrets/prompt/1"));
const QDBusObjectPath none(QStringLiteral("/"));

QVariant paths(const QList<QDBusObjectPath> &list)
{
    return QVariant::fromValue(list);
}

// Builds the Secret struct as (session path, empty parameters, value, content type).
// recordCreateItem reads a struct back in this same field order.
QVariant secretStruct(const QByteArray &value)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << session << QByteArray() << value << QStringLiteral("text/plain");
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// Both locked behaviours make SearchItems list the item as locked, so the client has to unlock it
// through a prompt.
bool locked(FakeSecretService::Behaviour behaviour)
{
    return behaviour == FakeSecretService::Behaviour::lockedPromptDismissed
        || behaviour == FakeSecretService::Behaviour::lockedPromptAccepted;
}

} // namespace

// Both steps must succeed. The name is only claimed once the object is in place.
bool FakeSecretService::registerOn(QDBusConnection bus)
{
    return bus.registerVirtualObject(root, this, QDBusConnection::SubPath)
        && bus.registerService(QStringLiteral("org.freedesktop.secrets"));
}

// Gives no introspection data. Clients here call methods directly.
QString FakeSecretService::introspect(const QString &path) const
{
    Q_UNUSED(path)
    return {};
}

bool FakeSecretService::handleMessage(
    const QDBusMessage &message, const QDBusConnection &connection)
{
    // Close is not recorded, so calls() does not depend on whether the client closed its session
    // before the test reads it.
    if (message.member() != QStringLiteral("Close"))
        m_calls.append(message.member());
    QDBusConnection bus = connection;
    // The reply goes out before any Completed signal, so a client always sees the Prompt reply
    // first.
    bus.send(answer(message));
    if (message.member() == QStringLiteral("Prompt"))
        completePrompt(connection);
    return true;
}

// Picks the reply by method name alone; the path and interface are not checked. Any other method,
// such as Close or Prompt, gets an empty reply.
QDBusMessage FakeSecretService::answer(const QDBusMessage &message)
{
    const QString method = message.member();
    if (method == QStringLiteral("SearchItems")) {
        // A single string in place of the two path lists, to test a client facing a wrong D-Bus
        // type.
        if (m_behaviour == Behaviour::wrongSearchAnswer)
            return message.createReply(QStringLiteral("no paths here"));
        // The item is in the second (locked) list and the first list is empty. Otherwise it is
        // listed as unlocked.
        if (locked(m_behaviour))
            return message.createReply({paths({}), paths({item})});
        return message.createReply({paths({item}), paths({})});
    }
    if (method == QStringLiteral("Unlock"))
        return message.createReply({paths({}), QVariant::fromValue(prompt)});
    if (method == QStringLiteral("OpenSession"))
        return message.createReply(
            {QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(session)});
    if (method == QStringLiteral("GetSecret")) {
        if (m_behaviour == Behaviour::wrongSecretAnswer)
            return message.createReply(QString::fromUtf8(m_secret));
        if (m_behaviour == Behaviour::hugeSecret)
            return message.createReply(secretStruct(QByteArray(64 * 1024 + 1, 'x')));
        return message.createReply(secretStruct(m_secret));
    }
    if (method == QStringLiteral("ReadAlias"))
        return message.createReply(QVariant::fromValue(m_hasDefault ? collection : none));
    if (method == QStringLiteral("CreateCollection")) {
        // The flag is read by the next completePrompt, which then reports the new collection
        // instead of unlock results.
        m_creatingCollection = true;
        return message.createReply({QVariant::fromValue(none), QVariant::fromValue(prompt)});
    }
    if (method == QStringLiteral("CreateItem")) {
        recordCreateItem(message);
        // The item path and "/" as prompt: the item is created at once, with no prompt.
        return message.createReply({QVariant::fromValue(item), QVariant::fromValue(none)});
    }
    if (method == QStringLiteral("Delete"))
        return message.createReply(QVariant::fromValue(none));
    return message.createReply();
}

void FakeSecretService::recordCreateItem(const QDBusMessage &message)
{
    // Argument 0 is the properties map, argument 1 the Secret struct. Missing properties leave an
    // empty label or empty attribute map.
    const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(0));
    m_createdLabel
        = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString();
    m_createdAttributes = qdbus_cast<QMap<QString, QString>>(
        properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
    const auto secret = message.arguments().value(1).value<QDBusArgument>();
    QDBusObjectPath secretSession;
    QByteArray parameters;
    secret.beginStructure();
    // Session path and parameters are read only to get past them; they are not kept.
    secret >> secretSession >> parameters >> m_createdSecret >> m_createdContentType;
    secret.endStructure();
}

// The answer comes after the reply to Prompt(), as a keyring's dialog would.
void FakeSecretService::completePrompt(const QDBusConnection &connection)
{
    // Only lockedPromptDismissed dismisses. Every other behaviour, normal included, accepts with
    // the item as the unlocked result.
    const bool dismissed = m_behaviour == Behaviour::lockedPromptDismissed;
    QVariant result = paths(dismissed ? QList<QDBusObjectPath>() : QList {item});
    // A pending collection creation wins over the unlock result, and the keyring has a default
    // collection from then on.
    if (m_creatingCollection) {
        m_creatingCollection = false;
        m_hasDefault = true;
        result = QVariant::fromValue(collection);
    }
    QDBusMessage completed = QDBusMessage::createSignal(prompt.path(),
        QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
    // Completed carries (dismissed, result wrapped in a variant), where result is the path list or
    // the new collection path.
    completed << dismissed << QVariant::fromValue(QDBusVariant(result));
    QDBusConnection bus = connection;
    bus.send(completed);
}

} // namespace tokala::test
