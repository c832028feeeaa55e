/*
 * Implements the Secret Service client as chains of coroutine D-Bus calls. Every method call goes
 * through call(). It checks the bus and the shared deadline, sends asynchronously, and sorts the
 * reply into success, timedOut, unreachable or refused, using the expected reply signature.
 * lookup(), store() and clear() are built from search(), unlock(), opening and closing plain
 * sessions, and followPrompt(), which hands any prompt the service returns to SecretPrompt. The
 * only state is the bus and the deadline given at construction, so all steps of one object share
 * one time budget.
 */
#include "account/SecretService.h"

#include "account/SecretPrompt.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace tokala {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString noObject = QStringLiteral("/");
const QString isLockedError = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");

SecretOutcome failed(SecretFailure failure, QString detail = {})
{
    return SecretOutcome {failure, std::move(detail)};
}

// a{ss}
QVariant attributesArgument(const SecretService::Attributes &attributes)
{
    // Marshals the map as a D-Bus dictionary, so the call carries a{ss} rather than a plain
    // variant map.
    QDBusArgument argument;
    argument << attributes;
    return QVariant::fromValue(argument);
}

// The Secret struct (oayays) of a "plain" session: no parameters, the value as it is.
QVariant secretArgument(const QDBusObjectPath &session, const QByteArray &value)
{
    // The field order must follow (oayays): session path, empty parameters (a plain session takes
    // none), the value bytes, then the content type.
    QDBusArgument argument;
    argument.beginStructure();
    argument << session << QByteArray() << value << QStringLiteral("text/plain");
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// Reads an argument whose D-Bus type has been checked: `ao`.
QList<QDBusObjectPath> objectPaths(const QVariant &argument)
{
    QList<QDBusObjectPath> paths;
    // Only for arguments whose signature call() has already matched, so the streamed type is known
    // to fit.
    argument.value<QDBusArgument>() >> paths;
    return paths;
}

// `(oayays)`: the value of a Secret struct.
QByteArray secretValue(const QVariant &argument)
{
    const auto secret = argument.value<QDBusArgument>();
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    // All four fields are read in order, because a QDBusArgument structure is consumed field by
    // field; only the value is kept.
    secret.beginStructure();
    secret >> session >> parameters >> value >> contentType;
    secret.endStructure();
    return value;
}

bool isObject(const QDBusObjectPath &path)
{
    // The Secret Service answers "/" for no object (no prompt needed, no collection under an
    // alias), so "/" and an empty path both count as absent.
    return !path.path().isEmpty() && path.path() != noObject;
}

} // namespace

SecretService::SecretService(QDBusConnection bus, QDeadlineTimer deadline)
    : m_bus(std::move(bus))
    , m_deadline(deadline)
{ }

QCoro::Task<SecretService::Answer> SecretService::call(QString path, QString interface,
    QString method, QVariantList arguments, QString answerSignature)
{
    Answer answer;
    // Checked first, so a missing bus reports unreachable with the bus's own error text instead of
    // a timeout.
    if (!m_bus.isConnected()) {
        answer.outcome = failed(SecretFailure::unreachable, m_bus.lastError().message());
        co_return answer;
    }
    if (m_deadline.hasExpired()) {
        answer.outcome = failed(SecretFailure::timedOut);
        co_return answer;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    // The call's timeout is what the deadline has left, so a hung service cannot hold the call
    // past the deadline.
    const QDBusPendingCall pending = m_bus.asyncCall(message, millisecondsLeft(m_deadline));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Classification order: a passed deadline wins; then errors meaning the service is absent
        // or stopped answering become unreachable; any other error is refused. errorName is kept
        // so store() can recognise IsLocked.
        const QDBusError::ErrorType type = QDBusError(reply).type();
        const bool gone = type == QDBusError::ServiceUnknown || type == QDBusError::NoServer
            || type == QDBusError::Disconnected || type == QDBusError::NoReply;
        answer.errorName = reply.errorName();
        answer.outcome = failed(m_deadline.hasExpired() ? SecretFailure::timedOut
                : gone                                  ? SecretFailure::unreachable
                                                        : SecretFailure::refused,
            reply.errorMessage());
    } else if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != answerSignature) {
        // A reply with other arguments than expected is refused, with both signatures in the
        // detail. For example, SearchItems answering "ao" when "aoao" was expected fails here.
        // Callers can then index arguments without checking them again.
        answer.outcome = failed(SecretFailure::refused,
            QStringLiteral("%1 answered (%2), expected (%3)")
                .arg(method, reply.signature(), answerSignature));
    } else {
        answer.arguments = reply.arguments();
    }
    co_return answer;
}

QCoro::Task<SecretService::Found> SecretService::search(Attributes attributes)
{
    // SearchItems answers two lists: matching unlocked items first, then matching locked ones.
    const Answer answer = co_await call(servicePath, serviceInterface,
        QStringLiteral("SearchItems"), {attributesArgument(attributes)}, QStringLiteral("aoao"));
    Found found {answer.outcome, {}, {}};
    if (answer.outcome.ok()) {
        found.unlocked = objectPaths(answer.arguments.at(0));
        found.locked = objectPaths(answer.arguments.at(1));
    }
    co_return found;
}

QCoro::Task<SecretOutcome> SecretService::unlock(QList<QDBusObjectPath> objects)
{
    QDBusArgument paths;
    paths << objects;
    // Unlock answers the objects unlocked at once and a prompt path. The path is "/" when no
    // prompt is needed, and followPrompt() then succeeds immediately.
    const Answer answer = co_await call(servicePath, serviceInterface, QStringLiteral("Unlock"),
        {QVariant::fromValue(paths)}, QStringLiteral("aoo"));
    if (!answer.outcome.ok())
        co_return answer.outcome;
    co_return co_await followPrompt(answer.arguments.at(1).value<QDBusObjectPath>());
}

QCoro::Task<SecretOutcome> SecretService::followPrompt(QDBusObjectPath prompt)
{
    // No prompt object means nothing more to wait for, which counts as success.
    if (!isObject(prompt))
        co_return SecretOutcome {};
    const SecretPrompt::Outcome outcome
        = co_await SecretPrompt::run(m_bus, serviceName, prompt, m_deadline);
    // completed, dismissed and timedOut map directly. A prompt that failed falls out of the switch
    // and becomes refused with its detail.
    switch (outcome.ending) {
    case SecretPrompt::Ending::completed:
        co_return SecretOutcome {};
    case SecretPrompt::Ending::dismissed:
        co_return failed(SecretFailure::dismissed);
    case SecretPrompt::Ending::timedOut:
        co_return failed(SecretFailure::timedOut);
    case SecretPrompt::Ending::failed:
        break;
    }
    co_return failed(SecretFailure::refused, outcome.detail);
}

QCoro::Task<SecretService::PathAnswer> SecretService::openSession()
{
    // Asks for the "plain" algorithm with an empty string as input. The reply (vo) carries the
    // algorithm output first, so the session path is argument 1.
    const Answer answer
        = co_await call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))},
            QStringLiteral("vo"));
    PathAnswer session {answer.outcome, {}};
    if (answer.outcome.ok())
        session.path = answer.arguments.at(1).value<QDBusObjectPath>();
    co_return session;
}

void SecretService::closeSession(const QDBusObjectPath &session)
{
    // Sent without waiting for a reply, so closing neither blocks nor fails the caller. Nothing is
    // sent for an absent path or a disconnected bus.
    if (!isObject(session) || !m_bus.isConnected())
        return;
    m_bus.call(QDBusMessage::createMethodCall(
                   serviceName, session.path(), sessionInterface, QStringLiteral("Close")),
        QDBus::NoBlock);
}

QCoro::Task<SecretLookup> SecretService::lookup(Attributes attributes)
{
    const Found found = co_await search(std::move(attributes));
    if (!found.outcome.ok())
        co_return SecretLookup {found.outcome, {}};
    // An unlocked match is preferred. Only the first item of either list is ever read, and no
    // match at all gives an ok outcome with no secret.
    if (!found.unlocked.isEmpty())
        co_return co_await secretOf(found.unlocked.constFirst());
    if (found.locked.isEmpty())
        co_return SecretLookup {};
    // Only the first locked item is unlocked and then read.
    const SecretOutcome unlocked = co_await unlock({found.locked.constFirst()});
    if (!unlocked.ok())
        co_return SecretLookup {unlocked, {}};
    co_return co_await secretOf(found.locked.constFirst());
}

QCoro::Task<SecretLookup> SecretService::secretOf(QDBusObjectPath item)
{
    const PathAnswer session = co_await openSession();
    if (!session.outcome.ok())
        co_return SecretLookup {session.outcome, {}};
    // GetSecret takes the session, and its reply is the single Secret struct.
    const Answer answer = co_await call(item.path(), itemInterface, QStringLiteral("GetSecret"),
        {QVariant::fromValue(session.path)}, QStringLiteral("(oayays)"));
    // Closed before the result is checked, so the session is closed whether GetSecret succeeded or
    // not.
    closeSession(session.path);
    if (!answer.outcome.ok())
        co_return SecretLookup {answer.outcome, {}};
    QByteArray secret = secretValue(answer.arguments.at(0));
    // maxSecretSize is 64 * 1024 = 65536 bytes: a secret of exactly 65536 bytes passes, and 65537
    // is tooLarge.
    if (secret.size() > maxSecretSize)
        co_return SecretLookup {failed(SecretFailure::tooLarge), {}};
    co_return SecretLookup {{}, std::move(secret)};
}

QCoro::Task<SecretService::PathAnswer> SecretService::defaultCollection()
{
    // A missing alias comes back as an ok answer with "/" as the path; store() checks for that.
    const Answer answer = co_await call(servicePath, serviceInterface, QStringLiteral("ReadAlias"),
        {QStringLiteral("default")}, QStringLiteral("o"));
    PathAnswer collection {answer.outcome, {}};
    if (answer.outcome.ok())
        collection.path = answer.arguments.at(0).value<QDBusObjectPath>();
    co_return collection;
}

// A keyring without a default collection (a fresh account, a deleted "login" keyring) gets one,
// as libsecret's clients do; the keyring asks the user for its password.
QCoro::Task<SecretService::PathAnswer> SecretService::createDefaultCollection()
{
    const QVariantMap properties {
        {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("默认密钥环")}};
    // The alias "default" makes the new collection the default one.
    const Answer answer
        = co_await call(servicePath, serviceInterface, QStringLiteral("CreateCollection"),
            {properties, QStringLiteral("default")}, QStringLiteral("oo"));
    if (!answer.outcome.ok())
        co_return PathAnswer {answer.outcome, {}};
    // The collection is created only once its prompt completes, so its path is read again through
    // ReadAlias afterwards.
    const SecretOutcome prompted
        = co_await followPrompt(answer.arguments.at(1).value<QDBusObjectPath>());
    if (!prompted.ok())
        co_return PathAnswer {prompted, {}};
    PathAnswer collection = co_await defaultCollection();
    // The prompt succeeded but the alias still points nowhere, which counts as refused.
    if (collection.outcome.ok() && !isObject(collection.path))
        collection.outcome
            = failed(SecretFailure::refused, QStringLiteral("no default collection"));
    co_return collection;
}

QCoro::Task<SecretService::Answer> SecretService::createItem(
    QDBusObjectPath collection, QVariantMap properties, QByteArray secret)
{
    const PathAnswer session = co_await openSession();
    if (!session.outcome.ok())
        co_return Answer {session.outcome, {}, {}};
    // The third argument, true, asks the service to replace an item with the same attributes
    // instead of adding another.
    Answer answer = co_await call(collection.path(), collectionInterface,
        QStringLiteral("CreateItem"),
        {properties, secretArgument(session.path, secret), QVariant(true)}, QStringLiteral("oo"));
    closeSession(session.path);
    co_return answer;
}

QCoro::Task<SecretOutcome> SecretService::store(
    QString label, Attributes attributes, QByteArray secret)
{
    // The size is checked before any D-Bus traffic.
    if (secret.size() > maxSecretSize)
        co_return failed(SecretFailure::tooLarge);
    PathAnswer collection = co_await defaultCollection();
    // Only an alias that resolves to no object leads to creating a collection. An error from
    // ReadAlias is returned without creating one.
    if (collection.outcome.ok() && !isObject(collection.path))
        collection = co_await createDefaultCollection();
    if (!collection.outcome.ok())
        co_return collection.outcome;

    const QVariantMap properties {{QStringLiteral("org.freedesktop.Secret.Item.Label"), label},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), attributesArgument(attributes)}};
    Answer created = co_await createItem(collection.path, properties, secret);
    // A locked collection refuses CreateItem with IsLocked. It is unlocked, which may prompt, and
    // creation is tried once more; a second failure is returned as it is.
    if (created.errorName == isLockedError) {
        const SecretOutcome unlocked = co_await unlock({collection.path});
        if (!unlocked.ok())
            co_return unlocked;
        created = co_await createItem(collection.path, properties, secret);
    }
    if (!created.outcome.ok())
        co_return created.outcome;
    // CreateItem answers (item, prompt), and the item exists only once the prompt at argument 1
    // completes.
    co_return co_await followPrompt(created.arguments.at(1).value<QDBusObjectPath>());
}

QCoro::Task<SecretOutcome> SecretService::deleteItem(QDBusObjectPath item)
{
    const Answer answer = co_await call(
        item.path(), itemInterface, QStringLiteral("Delete"), {}, QStringLiteral("o"));
    if (!answer.outcome.ok())
        co_return answer.outcome;
    // Delete answers only a prompt path.
    co_return co_await followPrompt(answer.arguments.at(0).value<QDBusObjectPath>());
}

QCoro::Task<SecretOutcome> SecretService::clear(Attributes attributes)
{
    const Found found = co_await search(std::move(attributes));
    if (!found.outcome.ok())
        co_return found.outcome;
    // All locked matches are unlocked in one call before anything is deleted, so one prompt at
    // most covers them.
    if (!found.locked.isEmpty()) {
        const SecretOutcome unlocked = co_await unlock(found.locked);
        if (!unlocked.ok())
            co_return unlocked;
    }
    // Items are deleted one at a time, stopping at the first failure; items deleted before it stay
    // deleted. When the search finds nothing, the loop does not run and the result is success.
    for (const QDBusObjectPath &item : found.unlocked + found.locked) {
        const SecretOutcome deleted = co_await deleteItem(item);
        if (!deleted.ok())
            co_return deleted;
    }
    co_return SecretOutcome {};
}

} // namespace tokala
