/*
 * Sends every service call as a JSON POST and turns the answer into an APIResult. rawWith builds
 * the request with the bearer token, arms a whole-request deadline and an answer size limit,
 * awaits the reply and yields its body and status. sendVoidWith and the typed sendWith then map
 * the HTTP status and the {code, msg} envelope to errors, and the post variants retry once on the
 * standby base after a transport failure. The network manager lives in a shared Connection that
 * each call holds, so a call outlives the client that started it.
 */
#include "service/APIClient.h"

#include "service/AnswerSizeLimit.h"
#include "service/AppConfig.h"
#include "service/CertificateTrust.h"
#include "service/NetworkErrorText.h"
#include "util/Timer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace tokala {
namespace {

const QString unexpectedContent = QStringLiteral("服务返回了预期外的内容");

struct ReplyDeleter final {
    // Replies are deleted from the event loop, as the handle may be released while the reply is
    // still inside one of its own signals.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest buildRequest(
    const QUrl &url, const Token &token, const APIClient::Timeouts &timeouts)
{
    CertificateTrust::prepareFor(url);
    QNetworkRequest request(url);
    // The idle timeout covers only the gaps between packets; armRequestDeadline bounds the whole
    // exchange.
    request.setTransferTimeout(timeouts.idleMs);
    // Caching is off both ways, so every call reaches the service and no answer is stored.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt repeats every header, the bearer token too, to wherever a redirect points: only the
    // service's own origin may be followed.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Without a token no Authorization header is sent, as for the login calls.
    if (token)
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8());
    return request;
}

// Aborts the request when the whole exchange takes longer than the request timeout. The timer
// belongs to the reply and goes away with it.
void armRequestDeadline(QNetworkReply *reply, int timeoutMs)
{
    auto *deadline = new Timer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &Timer::timeout, reply, &QNetworkReply::abort);
    deadline->start(std::chrono::milliseconds(timeoutMs));
}

APIResult<RawResponse> responseOf(QNetworkReply &reply)
{
    // The size check comes first, so an abandoned oversized answer is reported as such and not by
    // the error its abort left.
    if (answerTooLarge(reply))
        return unexpected(APIError::network(QStringLiteral("服务返回的内容太大，已停止接收")));
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error with a valid HTTP status passes through with its body, so statusFailure can judge
    // it; only failures without an HTTP answer, or counted as transport failures, become network
    // errors.
    if (error != QNetworkReply::NoError && (isTransportFailure(error) || !status.isValid()))
        return unexpected(APIError::network(networkErrorText(error)));
    return RawResponse {reply.readAll(), status.isValid() ? status.toInt() : 0};
}

// The excerpt of an undecodable answer as it may be logged: the login answers carry the token and
// the poll secret, so the value of any key naming a token or a secret is blanked, even when the
// excerpt cuts it off.
QString loggableExcerpt(const QByteArray &head)
{
    static const QRegularExpression secretValue(
        QStringLiteral(R"(("[^"\\]*(?:token|secret)[^"\\]*"\s*:\s*))"
                       R"((?:"(?:[^"\\]|\\.)*(?:"|\\?\z)|[^\s,}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Group 1 keeps the key and separator and only the value becomes "***"; e.g. {"token":"abc"}
    // is logged as {"token":"***"}.
    return QString::fromUtf8(head).replace(secretValue, QStringLiteral(R"(\1"***")"));
}

APIResult<void> interpretVoid(const RawResponse &response, std::optional<APIError> statusFailure)
{
    // An HTTP failure wins over whatever the body says.
    if (statusFailure)
        return unexpected(*statusFailure);
    const json::Decoded<Head> head = Head::fromBody(response.body);
    if (!head)
        return unexpected(APIError::decoding(unexpectedContent));
    // Code 0 is success; 401 in the envelope counts like an HTTP 401.
    if (head->code == 0)
        return {};
    if (head->code == 401)
        return unexpected(APIError::unauthorized());
    return unexpected(APIError::server(head->msg.value_or(QStringLiteral("操作失败"))));
}

} // namespace

struct APIClient::Connection final : QObject {
    Connection(Timeouts timeouts, qint64 answerLimit)
        : timeouts(timeouts)
        , answerLimit(answerLimit)
    {
        // Replies are freed by ReplyHandle, not by the manager, so a finished reply stays readable
        // until the call has read it.
        manager.setAutoDeleteReplies(false);
    }

    QNetworkAccessManager manager; // no cache is set, so nothing is ever cached
    Timeouts timeouts;
    qint64 answerLimit;
};

ServiceBases ServiceBases::current()
{
    return {AppConfig::apiBase(), AppConfig::fallbackBase()};
}

APIClient::APIClient(BasesProvider bases, Timeouts timeouts, qint64 answerLimit)
    : m_bases(std::move(bases))
    // The last call holding the session may end inside a signal of one of its replies, so the
    // session is deleted from the event loop, not on the spot.
    , m_session(new Connection(timeouts, answerLimit),
          [](Connection *connection) { connection->deleteLater(); })
{ }

APIClient::~APIClient() = default;

QCoro::Task<APIResult<RawResponse>> APIClient::rawWith(
    Session session, QString base, QString path, QJsonObject body, Token token)
{
    const QString address = base + u'/' + path;
    // A URL that fails strict parsing or has no scheme becomes a network error before any request.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        co_return unexpected(APIError::network(QStringLiteral("地址不合法：") + address));

    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    ReplyHandle reply(session->manager.post(buildRequest(url, token, session->timeouts), payload));
    // The deadline and size limit are armed before the await, so they cover the whole exchange.
    armRequestDeadline(reply.get(), session->timeouts.requestMs);
    limitAnswerSize(reply.get(), session->answerLimit);
    co_await reply.get();
    co_return responseOf(*reply);
}

QCoro::Task<APIResult<void>> APIClient::sendVoid(
    QString base, QString path, QJsonObject body, Token token) const
{
    return sendVoidWith(
        m_session, std::move(base), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::postVoid(QString path, QJsonObject body, Token token) const
{
    // The bases are read when the call is made, so a configuration change applies from the next
    // call on.
    return postVoidWith(m_session, m_bases(), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<APIResult<void>> APIClient::sendVoidWith(
    Session session, QString base, QString path, QJsonObject body, Token token)
{
    const APIResult<RawResponse> response = co_await rawWith(
        std::move(session), std::move(base), std::move(path), std::move(body), std::move(token));
    if (!response)
        co_return unexpected(response.error());
    co_return interpretVoid(*response, statusFailure(response->status));
}

QCoro::Task<APIResult<void>> APIClient::postVoidWith(
    Session session, ServiceBases bases, QString path, QJsonObject body, Token token)
{
    // The arguments are copied for the first attempt so the standby attempt can still move them.
    APIResult<void> first = co_await sendVoidWith(session, bases.primary, path, body, token);
    // Only a transport failure with a standby configured is retried; e.g. an HTTP 500 or an
    // unauthorized answer comes back from the primary as is. No failover is logged here, unlike
    // postWith.
    if (first || !first.error().isNetwork() || !bases.standby)
        co_return first;
    co_return co_await sendVoidWith(
        std::move(session), *bases.standby, std::move(path), std::move(body), std::move(token));
}

std::optional<APIError> APIClient::statusFailure(int status)
{
    // Below 400, including 0, no failure is reported and the body decides the result.
    if (status == 401)
        return APIError::unauthorized();
    if (status >= 400)
        return APIError::server(
            QStringLiteral("服务暂时不可用（HTTP %1），请稍后重试").arg(status));
    return std::nullopt;
}

APIError APIClient::decodingFailure(
    const QString &path, const json::DecodeError &error, const QByteArray &body)
{
    // At most the first 200 bytes are logged, with secret values blanked even there.
    constexpr qsizetype shownBytes = 200;
    qCInfo(lcApi).noquote() << QStringLiteral("解析失败 ") + path + QStringLiteral("：")
            + error.description() + QStringLiteral("  原文前 200 字节：")
            + loggableExcerpt(body.left(shownBytes));
    return APIError::decoding(unexpectedContent);
}

APIError APIClient::envelopeFailure(qint64 code, const std::optional<QString> &msg)
{
    if (code == 401)
        return APIError::unauthorized();
    // The service's msg is shown when present; otherwise the text carries the code.
    return APIError::server(msg.value_or(QStringLiteral("请求失败（code %1）").arg(code)));
}

void APIClient::logFailover(const APIError &primaryFailure)
{
    qCInfo(lcApi).noquote() << QStringLiteral("主节点失败(") + primaryFailure.text()
            + QStringLiteral(")，降级到热备");
}

} // namespace tokala
