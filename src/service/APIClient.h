#pragma once

#include "service/APIEnvelope.h"
#include "service/APIError.h"
#include "util/Logging.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tokala {

struct CheckinInfo;
struct DesktopSession;
struct HolidayList;
struct MembershipStatus;
struct PollResult;
struct ReminderPage;
struct ReminderStats;
struct SendLogPage;
struct StoreInstalled;
struct StoreList;
struct StorePreview;
struct TitleAck;
struct UserInfo;

// The login token sent as a bearer credential; none for calls made before login.
using Token = std::optional<QString>;

// One HTTP answer before any interpretation.
struct RawResponse final {
    QByteArray body;
    int status = 0; // 0 when the answer was not an HTTP response
};

// The base URLs a call goes to: the first attempt, and the standby tried once after a transport
// failure.
struct ServiceBases final {
    QString primary;
    std::optional<QString> standby;

    // What the configuration says now.
    [[nodiscard]] static ServiceBases current();
};

// How long a request may take.
struct APITimeouts final {
    int idleMs = 15'000; // allowed between two packets of an answer
    int requestMs = 60'000; // allowed for a whole request
};

// The only way the program talks to its reminder service. Every call is a POST of a JSON object
// to <base>/<path>, answered by a {code, msg, data} envelope; failures come back as APIError
// values carrying the text to show. The client keeps no state between calls and may be used by
// several calls at once; each owner of service calls holds its own client.
class APIClient final
{
public:
    using BasesProvider = std::function<ServiceBases()>;

    using Timeouts = APITimeouts;

    // No answer of the service is read beyond this size: a reminder page of 100 takes about
    // 30 KiB, a login QR code a few. A larger answer is abandoned as it arrives and the call
    // fails as a transport failure does.
    static constexpr qint64 defaultAnswerLimit = 32 * 1024 * 1024;

    // `bases` is asked before every call; tests point it at loopback servers and may shorten
    // the timeouts and the answer limit.
    explicit APIClient(BasesProvider bases = &ServiceBases::current, Timeouts timeouts = {},
        qint64 answerLimit = defaultAnswerLimit);
    ~APIClient();
    Q_DISABLE_COPY_MOVE(APIClient)

    // ---- transport ---------------------------------------------------------------------------

    // One POST; the body and the HTTP status of the answer.
    [[nodiscard]] QCoro::Task<APIResult<RawResponse>> raw(
        QString base, QString path, QJsonObject body, Token token) const
    {
        return rawWith(
            m_session, std::move(base), std::move(path), std::move(body), std::move(token));
    }

    // A call whose answer carries a result.
    template <typename T>
    [[nodiscard]] QCoro::Task<APIResult<T>> send(
        QString base, QString path, QJsonObject body, Token token) const
    {
        return sendWith<T>(
            m_session, std::move(base), std::move(path), std::move(body), std::move(token));
    }

    // A call whose answer carries no result.
    [[nodiscard]] QCoro::Task<APIResult<void>> sendVoid(
        QString base, QString path, QJsonObject body, Token token) const;

    // `send` against the configured base, repeated once against the standby base after a
    // transport failure.
    template <typename T>
    [[nodiscard]] QCoro::Task<APIResult<T>> post(QString path, QJsonObject body, Token token) const
    {
        return postWith<T>(
            m_session, m_bases(), std::move(path), std::move(body), std::move(token));
    }

    // `sendVoid` with the same failover, which void calls do not log.
    [[nodiscard]] QCoro::Task<APIResult<void>> postVoid(
        QString path, QJsonObject body, Token token) const;

    // ---- operations --------------------------------------------------------------------------

    // Login (no token).
    [[nodiscard]] QCoro::Task<APIResult<DesktopSession>> createDesktopSession() const;
    [[nodiscard]] QCoro::Task<APIResult<PollResult>> pollDesktopSession(
        QString ticket, QString pollSecret) const;

    // Mini-program.
    [[nodiscard]] QCoro::Task<APIResult<QString>> mpQrcode() const;
    [[nodiscard]] QCoro::Task<APIResult<QString>> mpScheme(
        Token token, QString page, QString query) const;

    // Account.
    [[nodiscard]] QCoro::Task<APIResult<UserInfo>> me(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<SendLogPage>> sendLogs(Token token, qint64 page) const;
    [[nodiscard]] QCoro::Task<APIResult<MembershipStatus>> membership(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<CheckinInfo>> checkinInfo(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<void>> checkin(Token token) const;

    // Reminders.
    [[nodiscard]] QCoro::Task<APIResult<ReminderPage>> reminders(
        Token token, qint64 page, qint64 pageSize) const;
    [[nodiscard]] QCoro::Task<APIResult<ReminderPage>> completed(
        Token token, qint64 pageSize) const;
    [[nodiscard]] QCoro::Task<APIResult<ReminderStats>> stats(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<HolidayList>> holidays(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<TitleAck>> createReminder(
        Token token, QJsonObject reminder) const;
    [[nodiscard]] QCoro::Task<APIResult<TitleAck>> updateReminder(
        Token token, QString id, QJsonObject changes) const;
    [[nodiscard]] QCoro::Task<APIResult<void>> setStatus(
        Token token, QString id, QString status) const;
    [[nodiscard]] QCoro::Task<APIResult<void>> remove(Token token, QString id) const;

    // Scene store. `input` is the form's values as serialised JSON; bytes that do not parse are
    // sent as an empty object.
    [[nodiscard]] QCoro::Task<APIResult<StoreList>> storeList(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<QList<StoreInstalled>>> storeMine(Token token) const;
    [[nodiscard]] QCoro::Task<APIResult<StorePreview>> storePreview(
        Token token, QString appId, QByteArray input) const;
    [[nodiscard]] QCoro::Task<APIResult<void>> storeInstall(
        Token token, QString appId, QByteArray input, QStringList channels) const;
    [[nodiscard]] QCoro::Task<APIResult<void>> storeUninstall(Token token, QString id) const;

private:
    // The HTTP session with its settings.
    struct Connection;
    using Session = std::shared_ptr<Connection>;

    // The calls themselves never touch the client after they start: a call in flight keeps its
    // own reference to the session and finishes even if the client is destroyed meanwhile.
    [[nodiscard]] static QCoro::Task<APIResult<RawResponse>> rawWith(
        Session session, QString base, QString path, QJsonObject body, Token token);

    template <typename T>
    [[nodiscard]] static QCoro::Task<APIResult<T>> sendWith(
        Session session, QString base, QString path, QJsonObject body, Token token)
    {
        APIResult<RawResponse> response = co_await rawWith(
            std::move(session), std::move(base), path, std::move(body), std::move(token));
        if (!response)
            co_return unexpected(response.error());
        co_return interpretTyped<T>(path, *response);
    }

    template <typename T>
    [[nodiscard]] static QCoro::Task<APIResult<T>> postWith(
        Session session, ServiceBases bases, QString path, QJsonObject body, Token token)
    {
        APIResult<T> first = co_await sendWith<T>(session, bases.primary, path, body, token);
        if (first || !first.error().isNetwork() || !bases.standby)
            co_return first;
        logFailover(first.error());
        co_return co_await sendWith<T>(
            std::move(session), *bases.standby, std::move(path), std::move(body), std::move(token));
    }

    [[nodiscard]] static QCoro::Task<APIResult<void>> sendVoidWith(
        Session session, QString base, QString path, QJsonObject body, Token token);
    [[nodiscard]] static QCoro::Task<APIResult<void>> postVoidWith(
        Session session, ServiceBases bases, QString path, QJsonObject body, Token token);

    template <typename T>
    [[nodiscard]] static APIResult<T> interpretTyped(
        const QString &path, const RawResponse &response)
    {
        if (const std::optional<APIError> failure = statusFailure(response.status))
            return unexpected(*failure);
        json::Decoded<APIEnvelope<T>> envelope = decodeEnvelope<T>(response.body);
        if (!envelope)
            return unexpected(decodingFailure(path, envelope.error(), response.body));
        if (envelope->code == 0 && envelope->data)
            return std::move(*envelope->data);
        return unexpected(envelopeFailure(envelope->code, envelope->msg));
    }

    [[nodiscard]] static std::optional<APIError> statusFailure(int status);
    // Logs the undecodable answer and gives the error the caller sees.
    [[nodiscard]] static APIError decodingFailure(
        const QString &path, const json::DecodeError &error, const QByteArray &body);
    [[nodiscard]] static APIError envelopeFailure(qint64 code, const std::optional<QString> &msg);
    static void logFailover(const APIError &primaryFailure);

    BasesProvider m_bases;
    Session m_session;
};

} // namespace tokala
