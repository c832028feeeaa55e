/*
 * Stores users in the users table and derives what the rest of the server shows about them. Every
 * lookup goes through find, which selects userColumns and maps the row with readUser, so the
 * column list and readUser's indexes must stay in step. ensure and patch write through the
 * Database and then read the row back, so they hand out stored values. growth, channel and the
 * JSON builders are static and work only from a UserRecord.
 */
#include "Accounts.h"

#include "Clock.h"
#include "Database.h"
#include "FieldReader.h"
#include "Secrets.h"

#include <QRegularExpression>

#include <array>

namespace tokala::devserver {

namespace {

// One rung of the levels table: the points needed to reach it, its display name and how many
// reminders it allows at once.
struct Level final {
    qint64 minPoints;
    const char *name;
    qint64 quota;
};

// Levels by check-in points; members get an unlimited quota on top of their level.
constexpr std::array<Level, 5> levels {{
    {0, "Lv1 新芽", 20},
    {100, "Lv2 嫩叶", 50},
    {300, "Lv3 小树", 100},
    {800, "Lv4 大树", 200},
    {2000, "Lv5 森林", 500},
}};

// Order matters: readUser reads these by position, index 0 being id and 10 being last_checkin.
const QString userColumns = QStringLiteral(
    "id, account, register_time, mp_openid, mp_follow_status, email, phone, is_member, points,"
    " streak, last_checkin");

// Maps the current row of a query over userColumns; the caller must already have moved onto a row
// with next().
UserRecord readUser(const QSqlQuery &query)
{
    UserRecord user;
    user.id = query.value(0).toString();
    user.account = query.value(1).toString();
    user.registerTime = query.value(2).toString();
    user.mpOpenid = query.value(3).toString();
    user.mpFollowStatus = query.value(4).toString();
    user.email = query.value(5).toString();
    user.phone = query.value(6).toString();
    user.isMember = query.value(7).toBool();
    user.points = query.value(8).toLongLong();
    user.streak = query.value(9).toLongLong();
    user.lastCheckin = query.value(10).toString();
    return user;
}

} // namespace

Accounts::Accounts(Database &database, const Clock &clock)
    : m_database(database)
    , m_clock(clock)
{ }

// Accepts 1 to 32 ASCII letters, digits, underscores, dots or hyphens, so "demo" passes while an
// empty name, a space or a 33rd character fails. The pattern is compiled once and shared.
bool Accounts::validAccountName(const QString &account)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_.-]{1,32}$"));
    return shape.match(account).hasMatch();
}

// The value is bound as a parameter while the column name is pasted into the SQL. A failed query
// and an empty result both return nullopt, so callers cannot tell a missing user from a database
// error.
std::optional<UserRecord> Accounts::find(const QString &column, const QString &value)
{
    // `column` is one of two fixed names chosen by this class, never request text.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1 FROM users WHERE %2 = ?").arg(userColumns, column), {value});
    if (!query.isActive() || !query.next())
        return std::nullopt;
    return readUser(query);
}

std::optional<UserRecord> Accounts::byId(const QString &id)
{
    return find(QStringLiteral("id"), id);
}

std::optional<UserRecord> Accounts::byAccount(const QString &account)
{
    return find(QStringLiteral("account"), account);
}

Outcome<UserRecord> Accounts::ensure(const QString &account)
{
    if (!validAccountName(account))
        return badRequest(QStringLiteral("账号名只能用字母、数字和 _.-，最多 32 个字符"));
    // An existing account comes back unchanged, so repeated calls with one name create a single
    // user.
    if (std::optional<UserRecord> existing = byAccount(account))
        return *existing;
    // Only id, account and register_time are set; the other columns take the table's defaults,
    // which the re-read below then returns.
    const QSqlQuery insert = m_database.run(
        QStringLiteral("INSERT INTO users(id, account, register_time) VALUES(?, ?, ?)"),
        {secrets::newId(), account, utcText(m_clock.now())});
    if (!insert.isActive())
        return internalFailure();
    if (std::optional<UserRecord> created = byAccount(account))
        return *created;
    return internalFailure();
}

QStringList Accounts::accountNames()
{
    QStringList names;
    QSqlQuery query = m_database.run(QStringLiteral("SELECT account FROM users ORDER BY account"));
    while (query.isActive() && query.next())
        names.append(query.value(0).toString());
    return names;
}

Outcome<UserRecord> Accounts::patch(const QString &account, const QJsonObject &changes)
{
    const std::optional<UserRecord> user = byAccount(account);
    if (!user)
        return Failure {codes::notFound, QStringLiteral("没有这个账号")};
    // Every field is read before anything is written, so one malformed field leaves the row
    // untouched. Points must lie in 0 to 1,000,000,000.
    FieldReader reader(changes);
    const std::optional<bool> member = reader.boolean(QStringLiteral("is_member"));
    const std::optional<QString> email
        = reader.text(QStringLiteral("email"), Presence::optional, 100);
    const std::optional<QString> phone
        = reader.text(QStringLiteral("phone"), Presence::optional, 30);
    const std::optional<QString> openid
        = reader.text(QStringLiteral("mp_openid"), Presence::optional, 100);
    const std::optional<QString> follow
        = reader.text(QStringLiteral("mp_follow_status"), Presence::optional, 30);
    const std::optional<qint64> points = reader.integer(QStringLiteral("points"), 0, 1'000'000'000);
    if (!reader.ok())
        return reader.failure();
    // Absent fields fall back to stored values, so one statement rewrites all editable columns;
    // {"phone": "…"} alone keeps membership, e-mail and points.
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE users SET is_member = ?, email = ?, phone = ?, mp_openid = ?,"
                       " mp_follow_status = ?, points = ? WHERE id = ?"),
        {member.value_or(user->isMember), email.value_or(user->email), phone.value_or(user->phone),
            openid.value_or(user->mpOpenid), follow.value_or(user->mpFollowStatus),
            points.value_or(user->points), user->id});
    if (!update.isActive())
        return internalFailure();
    return *byId(user->id);
}

GrowthLevel Accounts::growth(const UserRecord &user)
{
    // Keeps the last level whose threshold the points reach, which needs the table sorted by
    // minPoints. Example: 350 points passes 0, 100 and 300 but not 800, giving Lv3 with quota 100;
    // a member with 350 points gets unlimitedQuota. Negative points stay on the first level.
    const Level *reached = &levels.front();
    for (const Level &level : levels) {
        if (user.points >= level.minPoints)
            reached = &level;
    }
    return {QString::fromUtf8(reached->name), user.isMember ? unlimitedQuota : reached->quota};
}

ChannelOutcome Accounts::channel(const UserRecord &user, const QString &channel)
{
    // WeChat needs both a bound openid and the exact status "following".
    if (channel == QLatin1String("wechat")) {
        if (user.mpOpenid.isEmpty() || user.mpFollowStatus != QLatin1String("following"))
            return {false, QStringLiteral("没有关注公众号，微信消息发不出去")};
        return {true, {}};
    }
    if (channel == QLatin1String("email")) {
        if (user.email.isEmpty())
            return {false, QStringLiteral("没有填邮箱")};
        return {true, {}};
    }
    // Membership is checked before the phone, so a non-member without a phone hears about
    // membership.
    if (channel == QLatin1String("sms") || channel == QLatin1String("voice")) {
        if (!user.isMember)
            return {false, QStringLiteral("短信和电话是会员权益")};
        if (user.phone.isEmpty())
            return {false, QStringLiteral("没有绑定手机号")};
        return {true, {}};
    }
    return {false, QStringLiteral("不认识的提醒方式")};
}

// Only profile fields go out; account, membership, points and check-in data are left to other
// replies.
QJsonObject Accounts::profileJson(const UserRecord &user)
{
    return {
        {QStringLiteral("_id"), user.id},
        {QStringLiteral("register_time"), user.registerTime},
        {QStringLiteral("mp_openid"), user.mpOpenid},
        {QStringLiteral("mp_follow_status"), user.mpFollowStatus},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("phone"), user.phone},
    };
}

QJsonObject Accounts::membershipJson(const UserRecord &user)
{
    const GrowthLevel level = growth(user);
    return {
        {QStringLiteral("is_member"), user.isMember},
        {QStringLiteral("growth"),
            QJsonObject {
                {QStringLiteral("level_name"), level.levelName},
                {QStringLiteral("quota"), level.quota},
                {QStringLiteral("points"), user.points},
            }},
    };
}

} // namespace tokala::devserver
