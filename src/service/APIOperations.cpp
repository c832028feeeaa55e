// The catalogue of service calls: each one's path, body and answer.
#include "service/APIClient.h"

#include "platform/SystemInfo.h"
#include "service/AccountRecords.h"
#include "service/AppConfig.h"
#include "service/OperationRecords.h"
#include "service/ReminderRecords.h"
#include "service/StoreRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tokala {
namespace {

// Several calls share one path and are told apart by the action field of the body, e.g. list,
// stats and create on reminderCrudPath.
const QString desktopSessionPath = QStringLiteral("desktop/session");
const QString desktopSessionPollPath = QStringLiteral("desktop/session/poll");
const QString mpQrcodePath = QStringLiteral("desktop/mp_qrcode");
const QString desktopPath = QStringLiteral("desktop");
const QString userLoginPath = QStringLiteral("user-login");
const QString membershipPath = QStringLiteral("membership");
const QString checkinPath = QStringLiteral("checkin");
const QString reminderCrudPath = QStringLiteral("reminder-crud");
const QString appsPath = QStringLiteral("apps");

// Builds the body {"action": name}; name is read with fromLatin1, so it must be Latin-1 text.
QJsonObject action(const char *name)
{
    return {{QStringLiteral("action"), QString::fromLatin1(name)}};
}

// The extra pairs are inserted after action, and QJsonObject::insert replaces an existing key, so
// a later pair with the same key overrides an earlier one.
QJsonObject action(const char *name, std::initializer_list<std::pair<QString, QJsonValue>> more)
{
    QJsonObject body = action(name);
    for (const auto &[key, value] : more)
        body.insert(key, value);
    return body;
}

// Form values arrive as serialised JSON; anything that does not parse is sent as {}.
QJsonValue formInput(const QByteArray &input)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonObject();
    // A parsed array is kept as an array; any other document goes through object(), which gives {}
    // when it is not an object.
    if (document.isArray())
        return document.array();
    return document.object();
}

// The one string an answer record carries, e.g. the link of the mini-program answer.
template <typename Record>
QCoro::Task<APIResult<QString>> field(QCoro::Task<APIResult<Record>> call, QString Record::*member)
{
    // Awaits the request and forwards its error unchanged. On success only the chosen member is
    // moved out, e.g. &MiniProgramCode::qrcode yields the QR code string.
    APIResult<Record> answer = co_await std::move(call);
    if (!answer)
        co_return unexpected(answer.error());
    co_return std::move(answer.value().*member);
}

} // namespace

QCoro::Task<APIResult<DesktopSession>> APIClient::createDesktopSession() const
{
    // Sends no token (std::nullopt), only the device name and the platform name.
    return post<DesktopSession>(desktopSessionPath,
        {{QStringLiteral("device"), SystemInfo::deviceName()},
            {QStringLiteral("platform"), AppConfig::platformName()}},
        std::nullopt);
}

QCoro::Task<APIResult<PollResult>> APIClient::pollDesktopSession(
    QString ticket, QString pollSecret) const
{
    // The ticket and poll secret come from the DesktopSession answer; this call also sends no
    // token.
    return post<PollResult>(desktopSessionPollPath,
        {{QStringLiteral("ticket"), ticket}, {QStringLiteral("poll_secret"), pollSecret}},
        std::nullopt);
}

QCoro::Task<APIResult<QString>> APIClient::mpQrcode() const
{
    // Sends an empty body without a token and returns only the qrcode string of the answer.
    return field(post<MiniProgramCode>(mpQrcodePath, {}, std::nullopt), &MiniProgramCode::qrcode);
}

QCoro::Task<APIResult<QString>> APIClient::mpScheme(Token token, QString page, QString query) const
{
    return field(
        post<MiniProgramLink>(desktopPath,
            action("mp_scheme", {{QStringLiteral("page"), page}, {QStringLiteral("query"), query}}),
            std::move(token)),
        &MiniProgramLink::url);
}

QCoro::Task<APIResult<UserInfo>> APIClient::me(Token token) const
{
    // An empty body with the token reads the profile; sendLogs uses the same path and adds an
    // action.
    return post<UserInfo>(userLoginPath, {}, std::move(token));
}

QCoro::Task<APIResult<SendLogPage>> APIClient::sendLogs(Token token, qint64 page) const
{
    return post<SendLogPage>(userLoginPath,
        action("get_notification_logs", {{QStringLiteral("page"), page}}), std::move(token));
}

QCoro::Task<APIResult<MembershipStatus>> APIClient::membership(Token token) const
{
    return post<MembershipStatus>(membershipPath, action("status"), std::move(token));
}

QCoro::Task<APIResult<CheckinInfo>> APIClient::checkinInfo(Token token) const
{
    return post<CheckinInfo>(checkinPath, action("info"), std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::checkin(Token token) const
{
    // Shares checkinPath with checkinInfo; only the action differs.
    return postVoid(checkinPath, action("checkin"), std::move(token));
}

QCoro::Task<APIResult<ReminderPage>> APIClient::reminders(
    Token token, qint64 page, qint64 pageSize) const
{
    // page and pageSize go inside a nested filter object, not at the top level of the body.
    const QJsonObject filter {
        {QStringLiteral("page"), page}, {QStringLiteral("pageSize"), pageSize}};
    return post<ReminderPage>(
        reminderCrudPath, action("list", {{QStringLiteral("filter"), filter}}), std::move(token));
}

QCoro::Task<APIResult<ReminderPage>> APIClient::completed(Token token, qint64 pageSize) const
{
    // Always asks for page 1 of completed reminders; only the page size can vary.
    const QJsonObject filter {{QStringLiteral("status"), QStringLiteral("completed")},
        {QStringLiteral("page"), 1}, {QStringLiteral("pageSize"), pageSize}};
    return post<ReminderPage>(
        reminderCrudPath, action("list", {{QStringLiteral("filter"), filter}}), std::move(token));
}

QCoro::Task<APIResult<ReminderStats>> APIClient::stats(Token token) const
{
    return post<ReminderStats>(reminderCrudPath, action("stats"), std::move(token));
}

QCoro::Task<APIResult<HolidayList>> APIClient::holidays(Token token) const
{
    return post<HolidayList>(reminderCrudPath, action("holidays"), std::move(token));
}

QCoro::Task<APIResult<TitleAck>> APIClient::createReminder(Token token, QJsonObject reminder) const
{
    // The reminder object is sent unchanged under data.
    return post<TitleAck>(
        reminderCrudPath, action("create", {{QStringLiteral("data"), reminder}}), std::move(token));
}

QCoro::Task<APIResult<TitleAck>> APIClient::updateReminder(
    Token token, QString id, QJsonObject changes) const
{
    return post<TitleAck>(reminderCrudPath,
        action("update", {{QStringLiteral("id"), id}, {QStringLiteral("data"), changes}}),
        std::move(token));
}

// Uses the same update action as updateReminder, with data holding only status, and returns no
// record.
QCoro::Task<APIResult<void>> APIClient::setStatus(Token token, QString id, QString status) const
{
    const QJsonObject data {{QStringLiteral("status"), status}};
    return postVoid(reminderCrudPath,
        action("update", {{QStringLiteral("id"), id}, {QStringLiteral("data"), data}}),
        std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::remove(Token token, QString id) const
{
    return postVoid(
        reminderCrudPath, action("delete", {{QStringLiteral("id"), id}}), std::move(token));
}

QCoro::Task<APIResult<StoreList>> APIClient::storeList(Token token) const
{
    // storeCapabilities() is sent as the caps array.
    return post<StoreList>(appsPath,
        action("list", {{QStringLiteral("caps"), QJsonArray::fromStringList(storeCapabilities())}}),
        std::move(token));
}

QCoro::Task<APIResult<QList<StoreInstalled>>> APIClient::storeMine(Token token) const
{
    return post<QList<StoreInstalled>>(appsPath, action("mine"), std::move(token));
}

QCoro::Task<APIResult<StorePreview>> APIClient::storePreview(
    Token token, QString appId, QByteArray input) const
{
    // input passes through formInput, so a malformed form is sent as {} and the call still goes
    // out.
    return post<StorePreview>(appsPath,
        action("preview",
            {{QStringLiteral("app_id"), appId}, {QStringLiteral("input"), formInput(input)}}),
        std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::storeInstall(
    Token token, QString appId, QByteArray input, QStringList channels) const
{
    // channels becomes the notification array of the body.
    return postVoid(appsPath,
        action("install",
            {{QStringLiteral("app_id"), appId}, {QStringLiteral("input"), formInput(input)},
                {QStringLiteral("notification"), QJsonArray::fromStringList(channels)}}),
        std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::storeUninstall(Token token, QString id) const
{
    // Sends id, where preview and install send app_id.
    return postVoid(appsPath, action("uninstall", {{QStringLiteral("id"), id}}), std::move(token));
}

} // namespace tokala
