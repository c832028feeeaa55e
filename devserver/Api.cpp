/*
 * Serves the /mp/api endpoints through a table, built once at construction, mapping each path to
 * its access rule, whether it takes GET, and a handler bound to a member function. handle resolves
 * the path, authenticates a bearer token where the table asks, parses the body into a Call and
 * passes it on. Most handlers dispatch on the body's action string to the parts held in ApiParts.
 * Package files under desktop/packages/ bypass the table and token check and go out as raw bytes.
 */
#include "Api.h"

#include "Accounts.h"
#include "Checkins.h"
#include "Deliveries.h"
#include "FieldReader.h"
#include "LoginSessions.h"
#include "QrCode.h"
#include "Reminders.h"
#include "SceneStore.h"
#include "Secrets.h"
#include "Titles.h"
#include "Tokens.h"
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace tokala::devserver {

namespace {

// Paths with this prefix name a package file after it and are served without a token.
const QString packagesPrefix = QStringLiteral("desktop/packages/");
// What the mini-program code points at; the phone would open the mini-program with it.
const QString miniProgramUrl = QStringLiteral("https://mp.weixin.qq.com/a/tokala?from=desktop");

Reply unknownAction()
{
    return Reply::failure(badRequest(QStringLiteral("未知操作")));
}

// The `action` of a body: empty when missing or null; a non-string reads as unknown.
QString actionOf(const QJsonObject &body)
{
    const QJsonValue action = body.value(QStringLiteral("action"));
    if (action.isUndefined() || action.isNull())
        return {};
    // A non-string action becomes a control character no action name equals, so it reaches
    // unknownAction instead of reading as empty.
    return action.isString() ? action.toString() : QStringLiteral("\x01");
}

// A parse error, or a top-level array or scalar, yields nullopt.
std::optional<QJsonObject> parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The token of an "Authorization: Bearer <token>" header.
std::optional<QString> bearerToken(const QByteArray &authorization)
{
    // The scheme is matched case-insensitively and spaces around the token are trimmed: "  bearer
    // abc " gives "abc". "Bearer" with nothing after it trims to six bytes and gives nullopt, as
    // does any other scheme.
    const QByteArray trimmed = authorization.trimmed();
    if (trimmed.size() < 7 || !trimmed.left(7).toLower().startsWith("bearer "))
        return std::nullopt;
    return QString::fromLatin1(trimmed.mid(7).trimmed());
}

// A device name or platform from a client, safe to keep and show.
QString clientLabel(const QJsonObject &body, const QString &key, const QString &fallback)
{
    // Cleans the value with cleanTitle capped at 64; when the cleaned text is empty the fallback
    // is used instead.
    const QString cleaned = cleanTitle(body.value(key).toString(), 64).text;
    return cleaned.isEmpty() ? fallback : cleaned;
}

} // namespace

Api::Api(ApiParts parts)
    : m_parts(parts)
{
    addEndpoints();
}

void Api::addEndpoints()
{
    // Wraps a member function as a Handler capturing this; Api can be neither copied nor moved, so
    // the captured pointer stays valid for the object's life.
    const auto bind = [this](Reply (Api::*method)(const Call &)) {
        return [this, method](const Call &call) { return (this->*method)(call); };
    };
    // Only desktop/latest accepts GET; the three login-bootstrap endpoints and latest are open,
    // and the rest need a token.
    m_endpoints = {
        {QStringLiteral("desktop/session"), {Access::open, false, bind(&Api::openSession)}},
        {QStringLiteral("desktop/session/poll"), {Access::open, false, bind(&Api::pollSession)}},
        {QStringLiteral("desktop/mp_qrcode"), {Access::open, false, bind(&Api::miniProgramCode)}},
        {QStringLiteral("desktop/latest"), {Access::open, true, bind(&Api::latest)}},
        {QStringLiteral("desktop"), {Access::token, false, bind(&Api::desktop)}},
        {QStringLiteral("user-login"), {Access::token, false, bind(&Api::userLogin)}},
        {QStringLiteral("membership"), {Access::token, false, bind(&Api::membership)}},
        {QStringLiteral("checkin"), {Access::token, false, bind(&Api::checkin)}},
        {QStringLiteral("reminder-crud"), {Access::token, false, bind(&Api::reminderCrud)}},
        {QStringLiteral("apps"), {Access::token, false, bind(&Api::apps)}},
    };
}

QString Api::phoneUrl(const QString &ticket) const
{
    // The ticket goes in as a fully encoded query parameter, giving origin + "/phone?ticket=…".
    QUrl url(m_origin + QStringLiteral("/phone"));
    url.setQuery(QUrlQuery {{QStringLiteral("ticket"), ticket}});
    return url.toString(QUrl::FullyEncoded);
}

bool Api::exists(const QString &path) const
{
    // A bare "desktop/packages/" with no file name does not count.
    return m_endpoints.contains(path)
        || (path.startsWith(packagesPrefix) && path.size() > packagesPrefix.size());
}

bool Api::allowsGet(const QString &path) const
{
    // Unknown paths read a default Endpoint, whose allowsGet is false.
    return path.startsWith(packagesPrefix) || m_endpoints.value(path).allowsGet;
}

Reply Api::handle(const QString &path, const QByteArray &body, const QByteArray &authorization)
{
    // Packages are checked before the table and need neither a token nor a JSON body.
    if (path.startsWith(packagesPrefix))
        return package(path.mid(packagesPrefix.size()));
    const auto endpoint = m_endpoints.constFind(path);
    if (endpoint == m_endpoints.cend())
        return Reply::httpError(404, QStringLiteral("接口不存在"));
    Call call;
    // A missing header, a wrong scheme and an unknown token all get the same 401.
    if (endpoint->access == Access::token) {
        const std::optional<QString> token = bearerToken(authorization);
        const std::optional<QString> user
            = token ? m_parts.tokens.authenticate(*token) : std::nullopt;
        if (!user)
            return Reply::httpError(401, QStringLiteral("登录已失效，请重新扫码"));
        call.userId = *user;
    }
    // Only desktop/latest may arrive with an empty body, which lets a plain GET reach it; any body
    // it does get must still be a JSON object. Every other endpoint needs an object, {} at least.
    if (!body.trimmed().isEmpty() || path != QLatin1String("desktop/latest")) {
        const std::optional<QJsonObject> object = parseObject(body);
        if (!object)
            return Reply::failure(badRequest(QStringLiteral("请求内容不是 JSON 对象")));
        call.body = *object;
    }
    return endpoint->handler(call);
}

Reply Api::package(const QString &name) const
{
    const std::optional<QByteArray> bytes = m_parts.updates.package(name);
    if (!bytes)
        return Reply::httpError(404, QStringLiteral("没有这个文件"));
    Reply reply = Reply::bytes(*bytes, QByteArrayLiteral("application/octet-stream"));
    // Offers the bytes as a download named after the requested file.
    reply.headers.append({QByteArrayLiteral("Content-Disposition"),
        QByteArrayLiteral("attachment; filename=\"") + name.toLatin1() + '"'});
    return reply;
}

Reply Api::openSession(const Call &call)
{
    const QString device
        = clientLabel(call.body, QStringLiteral("device"), QStringLiteral("未知设备"));
    const QString platform
        = clientLabel(call.body, QStringLiteral("platform"), QStringLiteral("未知系统"));
    const Outcome<OpenedSession> opened = m_parts.sessions.open(device, platform);
    if (!opened)
        return Reply::failure(opened.failure());
    // The QR code encodes the phone approval page for this ticket; an empty result is reported as
    // an internal failure.
    const QString qr = qrcode::pngDataUrl(phoneUrl(opened->ticket));
    if (qr.isEmpty())
        return Reply::failure(internalFailure());
    return Reply::ok(QJsonObject {
        {QStringLiteral("ticket"), opened->ticket},
        {QStringLiteral("poll_secret"), opened->pollSecret},
        {QStringLiteral("expires_in"), opened->expiresIn},
        {QStringLiteral("qrcode"), qr},
    });
}

Reply Api::pollSession(const Call &call)
{
    FieldReader reader(call.body);
    const std::optional<QString> ticket
        = reader.text(QStringLiteral("ticket"), Presence::required, 100);
    const std::optional<QString> secret
        = reader.text(QStringLiteral("poll_secret"), Presence::required, 100);
    if (!reader.ok())
        return Reply::failure(reader.failure());
    const PollAnswer answer = m_parts.sessions.poll(*ticket, *secret);
    // Token and device_id are added only for the ok status; every other status answers just its
    // name.
    QJsonObject data {{QStringLiteral("status"), PollAnswer::statusName(answer.status)}};
    if (answer.status == PollAnswer::Status::ok) {
        data.insert(QStringLiteral("token"), answer.token);
        data.insert(QStringLiteral("device_id"), answer.deviceId);
    }
    return Reply::ok(data);
}

Reply Api::miniProgramCode(const Call & /*call*/)
{
    const QString qr = qrcode::pngDataUrl(miniProgramUrl);
    if (qr.isEmpty())
        return Reply::failure(internalFailure());
    return Reply::ok(QJsonObject {{QStringLiteral("qrcode"), qr}});
}

Reply Api::desktop(const Call &call)
{
    // Only the mp_scheme action is accepted, and it requires a page.
    if (actionOf(call.body) != QLatin1String("mp_scheme"))
        return unknownAction();
    FieldReader reader(call.body);
    const std::optional<QString> page
        = reader.text(QStringLiteral("page"), Presence::required, 200);
    const std::optional<QString> query
        = reader.text(QStringLiteral("query"), Presence::optional, 500);
    if (!reader.ok())
        return Reply::failure(reader.failure());
    Q_UNUSED(page)
    Q_UNUSED(query)
    return Reply::ok(QJsonObject {
        {QStringLiteral("url"),
            QStringLiteral("weixin://dl/business/?t=") + secrets::randomToken(9)},
    });
}

Reply Api::userLogin(const Call &call)
{
    const QString action = actionOf(call.body);
    // A body without an action answers the profile; get_notification_logs pages through the user's
    // deliveries; anything else is unknown.
    if (action == QLatin1String("get_notification_logs"))
        return Reply::of(m_parts.deliveries.page(call.userId, call.body));
    if (!action.isEmpty())
        return unknownAction();
    const std::optional<UserRecord> user = m_parts.accounts.byId(call.userId);
    // A valid token whose user row is gone is reported as an internal failure, not as 401.
    if (!user)
        return Reply::failure(internalFailure());
    return Reply::ok(Accounts::profileJson(*user));
}

Reply Api::membership(const Call &call)
{
    if (actionOf(call.body) != QLatin1String("status"))
        return unknownAction();
    const std::optional<UserRecord> user = m_parts.accounts.byId(call.userId);
    if (!user)
        return Reply::failure(internalFailure());
    return Reply::ok(Accounts::membershipJson(*user));
}

Reply Api::checkin(const Call &call)
{
    const QString action = actionOf(call.body);
    // checkin records a check-in for the token's user; info reads the stored user and answers from
    // it.
    if (action == QLatin1String("checkin"))
        return Reply::of(m_parts.checkins.checkIn(call.userId));
    if (action != QLatin1String("info"))
        return unknownAction();
    const std::optional<UserRecord> user = m_parts.accounts.byId(call.userId);
    if (!user)
        return Reply::failure(internalFailure());
    return Reply::ok(m_parts.checkins.info(*user));
}

Reply Api::reminderCrud(const Call &call)
{
    Reminders &reminders = m_parts.reminders;
    const QString action = actionOf(call.body);
    // Every action except holidays is scoped to the token's user; holidays takes no user.
    if (action == QLatin1String("list"))
        return Reply::of(reminders.list(call.userId, call.body));
    if (action == QLatin1String("create"))
        return Reply::of(reminders.create(call.userId, call.body));
    if (action == QLatin1String("update"))
        return Reply::of(reminders.update(call.userId, call.body));
    if (action == QLatin1String("delete"))
        return Reply::of(reminders.remove(call.userId, call.body));
    if (action == QLatin1String("stats"))
        return Reply::of(reminders.stats(call.userId));
    if (action == QLatin1String("holidays"))
        return Reply::ok(reminders.holidays());
    return unknownAction();
}

Reply Api::apps(const Call &call)
{
    SceneStore &scenes = m_parts.scenes;
    const QString action = actionOf(call.body);
    if (action == QLatin1String("list"))
        return Reply::of(scenes.list(call.userId, call.body));
    if (action == QLatin1String("mine"))
        return Reply::ok(scenes.mine(call.userId));
    // preview works from the body alone and takes no user id, unlike the other actions.
    if (action == QLatin1String("preview"))
        return Reply::of(scenes.preview(call.body));
    if (action == QLatin1String("install"))
        return Reply::of(scenes.install(call.userId, call.body));
    if (action == QLatin1String("uninstall"))
        return Reply::of(scenes.uninstall(call.userId, call.body));
    return unknownAction();
}

Reply Api::latest(const Call & /*call*/)
{
    return Reply::ok(m_parts.updates.manifest(
        m_origin + QLatin1String(basePath) + QStringLiteral("/desktop/packages")));
}

} // namespace tokala::devserver
