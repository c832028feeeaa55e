/*
 * Keeps desktop login tokens as rows of the tokens table, keyed by a random device id and found by
 * the SHA-256 hex of the token text. issue creates a row, and authenticate maps a token to its
 * user and stamps last_used_at. The revoke calls set revoked_at instead of deleting, and active
 * lists the unrevoked rows.
 */
#include "Tokens.h"

#include "Clock.h"
#include "Database.h"
#include "Secrets.h"

#include <QSqlQuery>

namespace tokala::devserver {

namespace {

// Longer input is refused before hashing. Issued tokens are 32 random bytes, which come to 43
// characters as unpadded base64url.
constexpr qsizetype maxTokenLength = 256;

} // namespace

Tokens::Tokens(Database &database, const Clock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

std::optional<IssuedToken> Tokens::issue(
    const QString &userId, const QString &device, const QString &platform)
{
    // The device id is also the row id, so revokeDevice and the listed logins address the row by
    // it.
    IssuedToken issued {secrets::randomToken(32), secrets::newId()};
    const QString now = utcText(m_clock.now());
    const QSqlQuery insert = m_database.run(
        QStringLiteral("INSERT INTO tokens(id, hash, user_id, device, platform, created_at,"
                       " last_used_at) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {issued.deviceId, QString::fromLatin1(secrets::sha256Hex(issued.token)), userId, device,
            platform, now, now});
    // A failed insert yields no token, so no token is handed out without a row behind it.
    if (!insert.isActive())
        return std::nullopt;
    return issued;
}

std::optional<QString> Tokens::authenticate(const QString &token)
{
    if (token.isEmpty() || token.size() > maxTokenLength)
        return std::nullopt;
    const QString hash = QString::fromLatin1(secrets::sha256Hex(token));
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT id, user_id FROM tokens WHERE hash = ? AND revoked_at IS NULL"),
        {hash});
    if (!query.isActive() || !query.next())
        return std::nullopt;
    const QString deviceId = query.value(0).toString();
    const QString userId = query.value(1).toString();
    // Ends the SELECT before the UPDATE on the same table runs. The update's outcome is not
    // checked, so a token still authenticates when its time stamp is not written.
    query.finish();
    m_database.run(QStringLiteral("UPDATE tokens SET last_used_at = ? WHERE id = ?"),
        {utcText(m_clock.now()), deviceId});
    return userId;
}

bool Tokens::revokeToken(const QString &token)
{
    if (token.isEmpty() || token.size() > maxTokenLength)
        return false;
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE tokens SET revoked_at = ? WHERE hash = ? AND revoked_at IS NULL"),
        {utcText(m_clock.now()), QString::fromLatin1(secrets::sha256Hex(token))});
    // Because of the revoked_at IS NULL condition, a second revoke changes no row and returns
    // false, and the first revocation time is kept.
    return update.isActive() && update.numRowsAffected() > 0;
}

bool Tokens::revokeDevice(const QString &deviceId)
{
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE tokens SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"),
        {utcText(m_clock.now()), deviceId});
    return update.isActive() && update.numRowsAffected() > 0;
}

QList<DeviceLogin> Tokens::active()
{
    QList<DeviceLogin> logins;
    // The join leaves out tokens whose user row is absent. Rows come newest first, with rowid
    // breaking ties between equal created_at texts.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT tokens.id, users.account, device, platform, created_at, last_used_at"
                       " FROM tokens JOIN users ON users.id = tokens.user_id"
                       " WHERE revoked_at IS NULL ORDER BY created_at DESC, tokens.rowid DESC"));
    while (query.isActive() && query.next()) {
        logins.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    }
    return logins;
}

} // namespace tokala::devserver
