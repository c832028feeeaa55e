/*
 * Serves canned answers for the reminder service from a loopback HTTP server and records what the
 * stores send. Each request path starts with a generation prefix; operationOf strips it and names
 * the client call from the rest of the path and the body's action and filter. answer looks that
 * name up first in overrides for one page, then in overrides for the whole operation, then in
 * data. reset bumps the generation, so requests from clients built earlier get 503 and drop out of
 * requests, ops and bodyOf. makeAuth and storeOptions capture the current prefix, so they need to
 * be called after reset.
 */
#include "FakeReminderService.h"

#include "AwaitTask.h"

#include "account/AuthStore.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>

#include <algorithm>

namespace tokala::test {
namespace {

using namespace std::chrono_literals;

// The client call a request to `path` (below the API base) comes from.
QString operationAt(const QString &path, const QJsonObject &body)
{
    // A missing action reads as an empty string.
    const QString action = body.value(QLatin1StringView("action")).toString();
    // A list splits on filter.status: "completed" gives completed, and any other status or none
    // gives reminders. An update whose data has only a status key is setStatus: data {status}
    // gives setStatus, while data {status, title} gives update.
    if (path == u"reminder-crud") {
        if (action == u"list") {
            const QJsonObject filter = body.value(QLatin1StringView("filter")).toObject();
            return filter.value(QLatin1StringView("status")).toString() == u"completed"
                ? QStringLiteral("completed")
                : QStringLiteral("reminders");
        }
        if (action == u"update") {
            const QJsonObject data = body.value(QLatin1StringView("data")).toObject();
            return data.keys() == QStringList {QStringLiteral("status")}
                ? QStringLiteral("setStatus")
                : QStringLiteral("update");
        }
        return action; // stats, holidays, create, delete
    }
    // Without an action it is the profile (me); any action gives logs.
    if (path == u"user-login")
        return action.isEmpty() ? QStringLiteral("me") : QStringLiteral("logs");
    if (path == u"checkin")
        return action == u"info" ? QStringLiteral("checkinInfo") : QStringLiteral("checkin");
    if (path == u"desktop")
        return QStringLiteral("mpScheme");
    // An action on apps becomes "store" plus the action with its first letter upper-cased, so list
    // gives storeList. apps without an action falls through to the path.
    if (path == u"apps" && !action.isEmpty()) // storeList, storeMine, storePreview …
        return QStringLiteral("store") + action.at(0).toUpper() + action.mid(1);
    // Every other path names itself, slashes kept, such as desktop/session/poll.
    return path; // membership, desktop/session …
}

// The page of `whole` that a list request asks for, as the service pages: `filter.page` (from 1)
// of `filter.pageSize` entries; hasMore while entries follow it, or when `whole` says so itself.
QJsonObject pageOf(const QJsonObject &whole, const QJsonObject &body)
{
    const QJsonObject filter = body.value(QLatin1StringView("filter")).toObject();
    // page defaults to 1 and is raised to at least 1. pageSize defaults to 0, and a size of 0 or
    // less returns whole unpaged.
    const qint64 number = std::max<qint64>(filter.value(QLatin1StringView("page")).toInteger(1), 1);
    const qint64 size = filter.value(QLatin1StringView("pageSize")).toInteger(0);
    const QJsonArray list = whole.value(QLatin1StringView("list")).toArray();
    if (size <= 0)
        return whole;
    QJsonArray slice;
    // With page 2, size 2 and five entries, first is 2, so indexes 2 and 3 are taken and hasMore
    // is true since 4 < 5. Page 3 takes only index 4, and hasMore is false unless whole sets it. A
    // page past the end gives an empty list.
    const qint64 first = (number - 1) * size;
    for (qint64 i = first; i < std::min<qint64>(first + size, list.size()); ++i)
        slice.append(list.at(i));
    QJsonObject answer = whole;
    answer.insert(QStringLiteral("list"), slice);
    answer.insert(QStringLiteral("hasMore"),
        whole.value(QLatin1StringView("hasMore")).toBool() || first + size < list.size());
    return answer;
}

} // namespace

// Kept sorted so it compares directly with opSet() after a single refresh.
const QStringList FakeReminderService::fullRefresh {QStringLiteral("checkinInfo"),
    QStringLiteral("completed"), QStringLiteral("holidays"), QStringLiteral("logs"),
    QStringLiteral("me"), QStringLiteral("membership"), QStringLiteral("reminders"),
    QStringLiteral("stats")};

// Builds an active reminder with _id, type and title. An empty title becomes a fixed prefix
// followed by the id, and next_date is set only when due is not empty.
QJsonObject reminderJson(
    const QString &id, const QString &due, const QString &type, const QString &title)
{
    QJsonObject object {{QStringLiteral("_id"), id}, {QStringLiteral("type"), type},
        {QStringLiteral("title"), title.isEmpty() ? QStringLiteral("提醒 ") + id : title},
        {QStringLiteral("status"), QStringLiteral("active")}};
    if (!due.isEmpty())
        object.insert(QStringLiteral("next_date"), due);
    return object;
}

QJsonObject page(const QJsonArray &list)
{
    return {{QStringLiteral("list"), list}, {QStringLiteral("hasMore"), false}};
}

// A value that is not an object is written as {}, because toObject gives an empty object for it.
QByteArray compact(const QJsonValue &value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<Reminder> &reminders)
{
    QStringList ids;
    for (const Reminder &reminder : reminders)
        ids.append(reminder.id);
    return ids;
}

// Wraps data as {code: 0, data}, the form that answer uses for every data reply.
QByteArray envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("code"), 0}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

CannedResponse delayed(QByteArray body, int delayMs)
{
    CannedResponse response {200, std::move(body)};
    response.delayMs = delayMs;
    return response;
}

bool FakeReminderService::start()
{
    // The handler holds this, so this object has to outlive the server's use of it.
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
    return m_server.start();
}

void FakeReminderService::reset()
{
    // Bumping the generation changes prefix(), so clients built before this no longer match. The
    // two lists get empty pages, so an unpaged list request answers {list: [], hasMore: false}
    // instead of an empty object.
    ++m_generation;
    data.clear();
    overrides.clear();
    onRequest = nullptr;
    data.insert(QStringLiteral("reminders"), page({}));
    data.insert(QStringLiteral("completed"), page({}));
}

// Fills every operation of fullRefresh. insert replaces existing data, so this can follow reset or
// other data.
void FakeReminderService::serveFullData()
{
    using namespace Qt::Literals::StringLiterals;
    data.insert(u"reminders"_s,
        page({reminderJson(u"a"_s, u"2026-05-07"_s),
            reminderJson(u"b"_s, u"2026-05-08"_s, u"weekly"_s)}));
    data.insert(u"completed"_s, page({reminderJson(u"c"_s, u"2026-05-01"_s)}));
    data.insert(u"stats"_s, QJsonObject {{u"total"_s, 3}, {u"active"_s, 2}, {u"completed"_s, 1}});
    data.insert(u"holidays"_s,
        QJsonObject {{u"list"_s,
            QJsonArray {QJsonObject {
                {u"date"_s, u"2026-05-08"_s}, {u"name"_s, u"休息日"_s}, {u"type"_s, u"rest"_s}}}}});
    data.insert(u"me"_s,
        QJsonObject {{u"register_time"_s, u"2026-05-01 00:00:00"_s}, {u"mp_openid"_s, u"o1"_s},
            {u"mp_follow_status"_s, u"following"_s}, {u"email"_s, u"a@b.c"_s}});
    data.insert(u"membership"_s,
        QJsonObject {{u"is_member"_s, true},
            {u"growth"_s, QJsonObject {{u"level_name"_s, u"Lv2"_s}, {u"quota"_s, 30}}}});
    data.insert(u"logs"_s,
        QJsonObject {{u"list"_s,
            QJsonArray {QJsonObject {{u"_id"_s, u"l1"_s}, {u"reminder_title"_s, u"提醒 a"_s},
                {u"channels"_s, QJsonArray {u"wechat"_s}},
                {u"sent_at"_s, u"2026-05-06 01:00:00"_s}}}}});
    data.insert(u"checkinInfo"_s, QJsonObject {{u"points"_s, 10}, {u"streak"_s, 2}});
}

QString FakeReminderService::prefix() const
{
    // After the third reset this gives /gen3/mp/api; before any reset it gives /gen0/mp/api.
    return QStringLiteral("/gen%1/mp/api").arg(m_generation);
}

std::optional<QString> FakeReminderService::operationOf(const RecordedRequest &request) const
{
    if (!request.path.startsWith(prefix()))
        return std::nullopt;
    // mid skips the prefix and the slash after it, so /gen2/mp/api/reminder-crud gives
    // reminder-crud. A body that is not a JSON object reads as empty, which means no action.
    return operationAt(
        request.path.mid(prefix().size() + 1), QJsonDocument::fromJson(request.body).object());
}

CannedResponse FakeReminderService::answer(const RecordedRequest &request) const
{
    const std::optional<QString> found = operationOf(request);
    // Requests of other generations get 503 with no body.
    if (!found)
        return {503, {}};
    const QString &op = *found;
    // The hook runs before the lookup, so a hook that changes data or overrides affects this same
    // answer.
    if (onRequest)
        onRequest(op);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The page key takes filter.page, or 1 when it is missing, so a first page is reminders@1.
    // Unlike in pageOf the number is not raised to 1, so page 0 looks up @0. The page key is
    // checked before the plain key, so one page can differ from the rest.
    const QString onePage = op + u'@'
        + QString::number(body.value(QLatin1StringView("filter"))
                              .toObject()
                              .value(QLatin1StringView("page"))
                              .toInteger(1));
    if (overrides.contains(onePage))
        return overrides.value(onePage);
    if (overrides.contains(op))
        return overrides.value(op);
    // These three answer a bare code 0 with no data unless they are overridden.
    if (op == u"setStatus" || op == u"delete" || op == u"checkin")
        return {200, QByteArrayLiteral(R"({"code":0})")};
    // An operation without data answers an empty object inside the envelope.
    const QJsonValue data = this->data.value(op, QJsonObject());
    // Only the two lists are paged, and only when their data is an object.
    if ((op == u"reminders" || op == u"completed") && data.isObject())
        return {200, envelope(pageOf(data.toObject(), body))};
    return {200, envelope(data)};
}

QList<RecordedRequest> FakeReminderService::requests() const
{
    QList<RecordedRequest> ours;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path.startsWith(prefix()))
            ours.append(request);
    }
    return ours;
}

QStringList FakeReminderService::ops() const
{
    QStringList names;
    // The server's record holds every generation since the last clearRequests; operationOf drops
    // the requests of other generations.
    for (const RecordedRequest &request : m_server.requests()) {
        if (const std::optional<QString> op = operationOf(request))
            names.append(*op);
    }
    return names;
}

QStringList FakeReminderService::opSet() const
{
    // Duplicates are kept, so two refreshes list each operation twice and no longer equal
    // fullRefresh.
    QStringList names = ops();
    names.sort();
    return names;
}

QJsonObject FakeReminderService::bodyOf(const QString &op) const
{
    const QList<RecordedRequest> &requests = m_server.requests();
    // Searches from the newest request; an operation that was never sent gives an empty object.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (operationOf(*it) == op)
            return QJsonDocument::fromJson(it->body).object();
    }
    return {};
}

std::unique_ptr<AuthStore> FakeReminderService::makeAuth(bool signedIn, bool bootstrap)
{
    // A keyring service of its own starts without a token.
    AuthStore::Options options;
    // A counter gives each store its own keychain service name (com.tokala.test1, then test2 …),
    // so no store sees another store's token.
    options.keychain = Keychain(QStringLiteral("com.tokala.test%1").arg(++m_keyrings), 10s);
    // The base URL is captured now, so this store keeps using this generation's prefix after a
    // later reset, and its requests then get 503.
    options.bases = [base = m_server.url(prefix())] { return ServiceBases {base, std::nullopt}; };
    auto auth = std::make_unique<AuthStore>(std::move(options));
    // The token is written before bootstrap so that bootstrap finds it. awaitTask ends the test
    // program if the keyring does not answer in time.
    if (signedIn)
        awaitTask(auth->keychain().set(QStringLiteral("tk"), QStringLiteral("auth_token")));
    if (bootstrap) {
        auth->bootstrap();
        // Runs the event loop for up to ten seconds, waitUntil's default, until the state leaves
        // checking.
        if (!waitUntil([&] { return auth->state() != AuthStore::LoginState::checking; }))
            qFatal("the keyring did not answer");
    }
    return auth;
}

void FakeReminderService::acceptLogins(const QString &token)
{
    // The QR code is a 21 by 21 white PNG, sent as a data URL.
    QImage code(21, 21, QImage::Format_RGB32);
    code.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    code.save(&buffer, "PNG");
    // The session answer hands out a ticket and a poll secret, and the first poll already answers
    // status ok with the token. Both are overrides, so reset removes them.
    overrides.insert(QStringLiteral("desktop/session"),
        CannedResponse {200,
            envelope(QJsonObject {{QStringLiteral("ticket"), QStringLiteral("T1")},
                {QStringLiteral("poll_secret"), QStringLiteral("S1")},
                {QStringLiteral("expires_in"), 120},
                {QStringLiteral("qrcode"),
                    QStringLiteral("data:image/png;base64,")
                        + QString::fromLatin1(png.toBase64())}})});
    overrides.insert(QStringLiteral("desktop/session/poll"),
        CannedResponse {200,
            envelope(QJsonObject {{QStringLiteral("status"), QStringLiteral("ok")},
                {QStringLiteral("token"), token}})});
}

ReminderStore::Options FakeReminderService::storeOptions() const
{
    ReminderStore::Options options;
    options.bases = [base = m_server.url(prefix())] { return ServiceBases {base, std::nullopt}; };
    // Both polling intervals are an hour, so no timed refresh fires during a test, and openUrl
    // does nothing with the link.
    options.activeInterval = 1h;
    options.inactiveInterval = 1h;
    options.openUrl = [](const QUrl &) {};
    return options;
}

std::unique_ptr<ReminderStore> FakeReminderService::makeStore() const
{
    return std::make_unique<ReminderStore>(storeOptions());
}

} // namespace tokala::test
