#pragma once

#include "Outcome.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tokala::devserver {

class Clock;
class Database;

// One user of the service as stored.
struct UserRecord final {
    QString id;
    QString account; // the name the phone page approves a login for, e.g. "demo"
    QString registerTime; // RFC 3339, UTC
    QString mpOpenid;
    QString mpFollowStatus; // "following" when the user follows the official account
    QString email;
    QString phone;
    bool isMember = false;
    qint64 points = 0;
    qint64 streak = 0;
    QString lastCheckin; // Beijing day "yyyy-MM-dd" of the last check-in, empty when none
};

// The user's level: earned by check-in points, it sets how many reminders may be active at once.
struct GrowthLevel final {
    QString levelName;
    qint64 quota = 0; // 9999 and above means unlimited
};

// Whether one delivery channel reached the user, and why not.
struct ChannelOutcome final {
    bool success = false;
    QString error;
};

// The users: their profile, membership and level.
class Accounts final
{
public:
    static constexpr qint64 unlimitedQuota = 9999;

    Accounts(Database &database, const Clock &clock);
    Q_DISABLE_COPY_MOVE(Accounts)

    [[nodiscard]] std::optional<UserRecord> byId(const QString &id);
    [[nodiscard]] std::optional<UserRecord> byAccount(const QString &account);
    // The user with this account name, created with an empty profile when new.
    [[nodiscard]] Outcome<UserRecord> ensure(const QString &account);
    [[nodiscard]] QStringList accountNames();

    // Operator's changes to a profile (membership, e-mail, phone, WeChat binding).
    [[nodiscard]] Outcome<UserRecord> patch(const QString &account, const QJsonObject &changes);

    [[nodiscard]] static bool validAccountName(const QString &account);
    [[nodiscard]] static GrowthLevel growth(const UserRecord &user);
    [[nodiscard]] static ChannelOutcome channel(const UserRecord &user, const QString &channel);
    [[nodiscard]] static QJsonObject profileJson(const UserRecord &user);
    [[nodiscard]] static QJsonObject membershipJson(const UserRecord &user);

private:
    [[nodiscard]] std::optional<UserRecord> find(const QString &column, const QString &value);

    Database &m_database;
    const Clock &m_clock;
};

} // namespace tokala::devserver
