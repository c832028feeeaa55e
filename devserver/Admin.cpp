/*
 * Dispatches operator requests under /admin/ to the fault table, token store, login sessions,
 * accounts and delivery runner it holds by reference. handle answers the two GET actions without
 * reading a body; every POST action first needs the body to be a JSON object. Each handler then
 * checks its fields with a FieldReader before acting, passing reader failures straight back as the
 * reply.
 */
#include "Admin.h"

#include "Accounts.h"
#include "Deliveries.h"
#include "Faults.h"
#include "FieldReader.h"
#include "LoginSessions.h"
#include "Tokens.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tokala::devserver {

Admin::Admin(Faults &faults, Tokens &tokens, LoginSessions &sessions, Accounts &accounts,
    Deliveries &deliveries)
    : m_faults(faults)
    , m_tokens(tokens)
    , m_sessions(sessions)
    , m_accounts(accounts)
    , m_deliveries(deliveries)
{ }

Reply Admin::handle(const QString &action, bool isGet, const QByteArray &body)
{
    // GET actions ignore the body; an unknown GET action is a 404.
    if (isGet) {
        if (action == QLatin1String("faults"))
            return Reply::ok(m_faults.toJson());
        if (action == QLatin1String("devices"))
            return devices();
        return Reply::httpError(404, QStringLiteral("接口不存在"));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The body is parsed before the action is matched, so an unknown POST action with a malformed
    // body gets a bad-request failure rather than a 404.
    if (!document.isObject())
        return Reply::failure(badRequest(QStringLiteral("请求内容不是 JSON 对象")));
    const QJsonObject object = document.object();
    if (action == QLatin1String("fault"))
        return fault(object);
    if (action == QLatin1String("revoke"))
        return revoke(object);
    if (action == QLatin1String("approve") || action == QLatin1String("reject"))
        return answerLogin(action, object);
    if (action == QLatin1String("deliver"))
        return Reply::ok(QJsonObject {{QStringLiteral("delivered"), m_deliveries.run()}});
    if (action == QLatin1String("user"))
        return user(object);
    return Reply::httpError(404, QStringLiteral("接口不存在"));
}

Reply Admin::fault(const QJsonObject &body)
{
    FieldReader reader(body);
    // All fields are read before branching, so a malformed path or spec is refused even when
    // clear_all is set.
    const bool clearAll = reader.boolean(QStringLiteral("clear_all")).value_or(false);
    const std::optional<QString> path
        = reader.text(QStringLiteral("path"), Presence::optional, 200);
    const std::optional<QString> spec
        = reader.text(QStringLiteral("spec"), Presence::optional, 200);
    if (!reader.ok())
        return Reply::failure(reader.failure());
    // Precedence: clear_all wins; otherwise a valid path is required, an absent, empty or "clear"
    // spec removes that path's fault, and any other spec must parse. Each success answers with the
    // faults now in force.
    if (clearAll) {
        m_faults.clearAll();
    } else if (!path || !Faults::validPath(*path)) {
        return Reply::failure(badRequest(QStringLiteral("路径不对，例如 reminder-crud 或 *")));
    } else if (!spec || spec->isEmpty() || *spec == QLatin1String("clear")) {
        m_faults.clear(*path);
    } else if (const std::optional<Fault> parsed = Fault::parse(*spec)) {
        m_faults.set(*path, *parsed);
    } else {
        return Reply::failure(badRequest(
            QStringLiteral("故障写法不对：http:N、code:N、notjson、delay:MS，可用逗号连起来")));
    }
    return Reply::ok(m_faults.toJson());
}

Reply Admin::revoke(const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> token
        = reader.text(QStringLiteral("token"), Presence::optional, 256);
    const std::optional<QString> device
        = reader.text(QStringLiteral("device_id"), Presence::optional, 64);
    if (!reader.ok())
        return Reply::failure(reader.failure());
    // The token is tried first; the device id is used only when no token was given or it revoked
    // nothing. With both absent the answer is not-found.
    const bool revoked
        = (token && m_tokens.revokeToken(*token)) || (device && m_tokens.revokeDevice(*device));
    if (!revoked)
        return Reply::failure({codes::notFound, QStringLiteral("没有这个登录")});
    return Reply::ok(QJsonObject {{QStringLiteral("revoked"), true}});
}

Reply Admin::answerLogin(const QString &action, const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> ticket
        = reader.text(QStringLiteral("ticket"), Presence::required, 100);
    // The account defaults to "demo" and matters only for approval; rejecting never reads it.
    const QString account = reader.text(QStringLiteral("account"), Presence::optional, 32)
                                .value_or(QStringLiteral("demo"));
    if (!reader.ok())
        return Reply::failure(reader.failure());
    const std::optional<Failure> failure = action == QLatin1String("approve")
        ? m_sessions.approve(*ticket, account)
        : m_sessions.reject(*ticket);
    if (failure)
        return Reply::failure(*failure);
    return Reply::ok(QJsonObject {{QStringLiteral("ticket"), *ticket}});
}

Reply Admin::user(const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> account
        = reader.text(QStringLiteral("account"), Presence::required, 32);
    if (!reader.ok())
        return Reply::failure(reader.failure());
    // Creates the account when new, then applies the same body as profile changes, so one call can
    // both register and edit a user.
    Outcome<UserRecord> user = m_accounts.ensure(*account);
    if (!user)
        return Reply::failure(user.failure());
    Outcome<UserRecord> changed = m_accounts.patch(*account, body);
    if (!changed)
        return Reply::failure(changed.failure());
    // The answer is the profile with the membership block added under "membership".
    QJsonObject answer = Accounts::profileJson(*changed);
    answer.insert(QStringLiteral("membership"), Accounts::membershipJson(*changed));
    return Reply::ok(answer);
}

Reply Admin::devices()
{
    QJsonArray list;
    // Copies only descriptive fields of each active login; no token is put in the list.
    for (const DeviceLogin &login : m_tokens.active()) {
        list.append(QJsonObject {{QStringLiteral("device_id"), login.deviceId},
            {QStringLiteral("account"), login.account}, {QStringLiteral("device"), login.device},
            {QStringLiteral("platform"), login.platform},
            {QStringLiteral("created_at"), login.createdAt},
            {QStringLiteral("last_used_at"), login.lastUsedAt}});
    }
    return Reply::ok(QJsonObject {{QStringLiteral("list"), list}});
}

} // namespace tokala::devserver
