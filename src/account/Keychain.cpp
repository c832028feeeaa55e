#include "account/Keychain.h"

#include "account/SecretService.h"
#include "util/Logging.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QStringDecoder>

namespace tokala {
namespace {

// Items are laid out as QtKeychain (0.13, its libsecret backend) lays them out, which earlier
// builds used: the schema "org.qt.keychain", "user" = the account, "server" = the service name,
// "type" = "base64" for binary data (the secret is then its base64 text) or "plaintext"; the
// label is the service name. QtKeychain finds our items and we find the logins it stored.
const QString schemaName = QStringLiteral("org.qt.keychain");
const QString binaryType = QStringLiteral("base64");
const QString textType = QStringLiteral("plaintext");

// What finds the account's items. Like QtKeychain, not the schema: an item stored without it
// (by another front end of the same store) is still the account's.
SecretService::Attributes itemAttributes(const QString &serviceName, const QString &account)
{
    return {{QStringLiteral("user"), account}, {QStringLiteral("server"), serviceName}};
}

SecretService::Attributes typedAttributes(
    const QString &serviceName, const QString &account, const QString &type)
{
    SecretService::Attributes attributes = itemAttributes(serviceName, account);
    attributes.insert(QStringLiteral("type"), type);
    return attributes;
}

SecretService service(std::chrono::milliseconds timeout)
{
    return SecretService(QDBusConnection::sessionBus(), QDeadlineTimer(timeout));
}

// The first time the store cannot be reached, say so once; the user is then treated as logged
// out for every call that fails.
void reportUnavailableOnce(const SecretOutcome &outcome)
{
    static bool reported = false;
    const bool unreachable = outcome.failure == SecretFailure::timedOut
        || outcome.failure == SecretFailure::unreachable
        || outcome.failure == SecretFailure::refused;
    if (reported || !unreachable)
        return;
    reported = true;
    if (outcome.failure == SecretFailure::timedOut) {
        qCWarning(lcKeychain).noquote() << QStringLiteral("系统密钥环没有回应，本次按未登录处理");
    } else {
        qCWarning(lcKeychain).noquote()
            << QStringLiteral("找不到可用的系统密钥环（Secret Service），登录无法保存：")
                + outcome.detail;
    }
}

std::optional<QString> decodedValue(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> fromBase64(const QByteArray &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// The three calls. Each takes everything by value, so that it may outlive the Keychain that
// started it.
QCoro::Task<std::optional<QString>> readValue(
    QString serviceName, QString account, std::chrono::milliseconds timeout)
{
    SecretService secrets = service(timeout);
    // QtKeychain's order: text first, then binary data.
    SecretLookup found = co_await secrets.lookup(typedAttributes(serviceName, account, textType));
    bool binary = false;
    if (found.outcome.ok() && !found.secret) {
        found = co_await secrets.lookup(typedAttributes(serviceName, account, binaryType));
        binary = true;
    }
    reportUnavailableOnce(found.outcome);
    if (!found.outcome.ok() || !found.secret)
        co_return std::nullopt;
    const std::optional<QByteArray> data = binary ? fromBase64(*found.secret) : found.secret;
    if (!data)
        co_return std::nullopt;
    co_return decodedValue(*data);
}

// Removes every earlier item of the account first (of either type), so that exactly one is left.
QCoro::Task<> writeValue(
    QString serviceName, QString value, QString account, std::chrono::milliseconds timeout)
{
    SecretService secrets = service(timeout);
    reportUnavailableOnce(co_await secrets.clear(itemAttributes(serviceName, account)));
    SecretService::Attributes attributes = typedAttributes(serviceName, account, binaryType);
    attributes.insert(QStringLiteral("xdg:schema"), schemaName);
    const SecretOutcome stored
        = co_await secrets.store(serviceName, std::move(attributes), value.toUtf8().toBase64());
    if (!stored.ok()) {
        reportUnavailableOnce(stored);
        const int status = stored.failure == SecretFailure::timedOut ? -1 : 1;
        qCWarning(lcKeychain).noquote()
            << QStringLiteral("写入失败 account=%1 status=%2").arg(account).arg(status);
    }
}

QCoro::Task<> removeValue(QString serviceName, QString account, std::chrono::milliseconds timeout)
{
    SecretService secrets = service(timeout);
    reportUnavailableOnce(co_await secrets.clear(itemAttributes(serviceName, account)));
}

} // namespace

Keychain::Keychain(QString serviceName, std::chrono::milliseconds timeout)
    : m_serviceName(std::move(serviceName))
    , m_timeout(timeout)
{ }

QCoro::Task<std::optional<QString>> Keychain::get(QString account) const
{
    return readValue(m_serviceName, std::move(account), m_timeout);
}

QCoro::Task<> Keychain::set(QString value, QString account) const
{
    return writeValue(m_serviceName, std::move(value), std::move(account), m_timeout);
}

QCoro::Task<> Keychain::remove(QString account) const
{
    return removeValue(m_serviceName, std::move(account), m_timeout);
}

} // namespace tokala
