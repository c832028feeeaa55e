#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tokala::devserver {

class Clock;
class Database;

// A login token just made; its plain text exists only here and in the answer that carries it.
struct IssuedToken final {
    QString token;
    QString deviceId;
};

// A signed-in desktop as the phone page lists it.
struct DeviceLogin final {
    QString deviceId;
    QString account;
    QString device;
    QString platform;
    QString createdAt;
    QString lastUsedAt;
};

// Login tokens of desktop clients. Tokens are random and stored only as their SHA-256; a
// revoked token no longer authenticates, so its client's calls get HTTP 401.
class Tokens final
{
public:
    Tokens(Database &database, const Clock &clock);
    Q_DISABLE_COPY_MOVE(Tokens)

    [[nodiscard]] std::optional<IssuedToken> issue(
        const QString &userId, const QString &device, const QString &platform);
    // The user the token belongs to, when it is known and not revoked.
    [[nodiscard]] std::optional<QString> authenticate(const QString &token);
    // Both return whether an active token was revoked.
    bool revokeToken(const QString &token);
    bool revokeDevice(const QString &deviceId);
    [[nodiscard]] QList<DeviceLogin> active();

private:
    Database &m_database;
    const Clock &m_clock;
};

} // namespace tokala::devserver
