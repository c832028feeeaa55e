/*
 * Measures how far the local clock is from HTTPS time services. fetchFallback asks the Cloudflare
 * trace and then TimeAPI, each through offset. offset sends one uncached GET, bounded by a timeout
 * and a cancel token, and checks the finished reply with bodyOf. It then hands the body to a
 * Parser that yields server Unix seconds, and subtracts the midpoint of the local send and receive
 * times. Cancellation travels as Cancelled, apart from TimeSyncFailure, and stops the search at
 * once; nothing is kept between calls.
 */
#include "time/HTTPSDateClient.h"

#include "service/AnswerSizeLimit.h"
#include "service/BJ.h"
#include "service/CertificateTrust.h"
#include "service/NetworkErrorText.h"
#include "time/UnixTime.h"
#include "util/JsonDecode.h"
#include "util/Timer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <array>
#include <cmath>

namespace tokala::HTTPSDateClient {
namespace {

// A time answer is a few hundred bytes; nothing larger is read.
constexpr qint64 answerLimit = 64 * 1024;

// One HTTPS source: the name shown in results and errors, the URL asked, and the parser for its
// body.
struct Source final {
    QString name;
    QUrl url;
    Parser parser;
};

[[nodiscard]] Unexpected<TimeSyncFailure> failure(const char16_t *message)
{
    return unexpected(TimeSyncFailure {QString::fromUtf16(message)});
}

// Rounds up, so a positive timeout never becomes 0 ms: 0.0005 s gives 1 ms. Negative and NaN give
// 0, and the clamp keeps the int cast in range.
[[nodiscard]] int toMilliseconds(double seconds)
{
    const double ms = std::ceil(seconds * 1000.0);
    return std::isnan(ms) ? 0 : static_cast<int>(std::clamp(ms, 0.0, 2'000'000'000.0));
}

[[nodiscard]] QNetworkRequest buildRequest(const QUrl &url)
{
    // The trust setup for the URL's origin is prepared before the request exists.
    CertificateTrust::prepareFor(url);
    QNetworkRequest request(url);
    // Load only from the network and store nothing, so every measurement is a fresh round trip;
    // the no-cache header asks caches along the way the same.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    return request;
}

// The body of a finished reply when it is an HTTP 2xx answer.
[[nodiscard]] Expected<QByteArray, TimeSyncFailure> bodyOf(QNetworkReply &reply)
{
    // Checked before the error, so an over-limit answer is reported as too large even when the
    // reply also carries an error.
    if (answerTooLarge(reply))
        return failure(u"HTTPS 服务返回的内容太大");
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error that isTransportFailure does not class as transport, and that came with an HTTP
    // status, falls through to the status check and reads as an abnormal response.
    if (error != QNetworkReply::NoError && (isTransportFailure(error) || !status.isValid()))
        return unexpected(TimeSyncFailure {transportFailureText(error)});
    // A reply with no status and no error gets code 0 and so fails the 2xx test.
    const int code = status.isValid() ? status.toInt() : 0;
    if (code < 200 || code > 299)
        return failure(u"HTTPS 服务响应异常");
    return reply.readAll();
}

// A decimal number that makes up the whole text, without blanks; infinities and NaN are not
// times.
[[nodiscard]] std::optional<double> wholeNumber(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text such as "inf" or "nan" can parse, so only finite values pass.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value of a "ts=<value>" line. Empty pieces around "=" are dropped: "=ts=1" counts, "ts="
// does not.
[[nodiscard]] std::optional<double> traceTimestamp(QStringView line)
{
    // Leading '=' characters are skipped. "=ts=1" gives key "ts" and value "1"; "ts=" gives an
    // empty value, which wholeNumber rejects.
    qsizetype keyStart = 0;
    while (keyStart < line.size() && line[keyStart] == u'=')
        ++keyStart;
    const qsizetype equals = line.indexOf(u'=', keyStart);
    if (equals < 0 || line.sliced(keyStart, equals - keyStart) != u"ts")
        return std::nullopt;
    return wholeNumber(line.sliced(equals + 1));
}

} // namespace

QCoro::Task<TimeSyncOutcome> fetchFallback(
    TimeSources sources, CancelToken cancel, double timeoutSeconds)
{
    const std::array<Source, 2> sourcesInOrder {
        Source {sources.cloudflareName(), sources.cloudflareTraceURL(), &parseCloudflareTrace},
        Source {sources.timeAPIName(), sources.timeAPIURL(), &parseTimeAPI},
    };
    QStringList errors;
    for (const Source &source : sourcesInOrder) {
        // Checked before each source, so a cancel that lands between two sources stops before the
        // second request.
        if (cancel.isCancelled())
            co_return unexpected(Cancelled {});
        const OffsetResult result
            = co_await offset(source.url, source.parser, cancel, timeoutSeconds);
        if (result)
            co_return TimeSyncResult {TimeSyncSource::https(source.name), *result};
        // A cancelled attempt ends the whole search as Cancelled instead of being listed as a
        // source error.
        if (isCancellation(result.error()))
            co_return unexpected(Cancelled {});
        errors.append(
            source.name + QStringLiteral(": ") + std::get<TimeSyncFailure>(result.error()).message);
    }
    // For example "HTTPS 备用时间服务无响应：Cloudflare: 连接被拒绝；TimeAPI: 网络不可用".
    co_return unexpected(TimeSyncFailure {
        QStringLiteral("HTTPS 备用时间服务无响应：") + errors.join(QStringLiteral("；"))});
}

QCoro::Task<OffsetResult> offset(QUrl url, Parser parser, CancelToken cancel, double timeoutSeconds)
{
    if (cancel.isCancelled())
        co_return unexpected(Cancelled {});
    // One manager per request: nothing is shared between measurements, and nothing is cached.
    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    // Taken just before the request is issued, so the round trip covers connection setup as well.
    const double sentAt = UnixTime::now();
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(buildRequest(url)));
    // Aborting finishes the reply, which resumes the await below; the timeout and cancellation
    // both end the wait this way.
    Timer::singleShot(std::chrono::milliseconds(toMilliseconds(timeoutSeconds)), reply.get(),
        [target = reply.get()] { target->abort(); });
    cancel.onCancel(reply.get(), [target = reply.get()] { target->abort(); });
    limitAnswerSize(reply.get(), answerLimit);
    co_await reply.get();
    const double receivedAt = UnixTime::now();
    // A cancel also works by aborting, so it is checked after the await to report Cancelled
    // instead of the abort's transport error.
    if (cancel.isCancelled())
        co_return unexpected(Cancelled {});

    const Expected<QByteArray, TimeSyncFailure> body = bodyOf(*reply);
    if (!body)
        co_return unexpected(body.error());
    const Expected<double, TimeSyncFailure> server = parser(*body);
    if (!server)
        co_return unexpected(server.error());
    // Sent at 100.0, received at 100.4, server 105.2: 105.2 − 100.2 = 5.0 s.
    co_return *server - (sentAt + receivedAt) / 2;
}

QString transportFailureText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    // Qt reports a network that is down or unreachable as an unknown network error.
    case E::UnknownNetworkError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
        return QStringLiteral("网络不可用");
    // Any other error keeps the program's common network wording.
    default:
        return networkErrorText(error);
    }
}

Expected<double, TimeSyncFailure> parseCloudflareTrace(const QByteArray &body)
{
    // A single invalid UTF-8 sequence anywhere rejects the whole body.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return failure(u"Cloudflare 时间数据无效");
    // The first line that is a valid ts entry wins; later lines are not read.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (const std::optional<double> timestamp = traceTimestamp(line))
            return *timestamp;
    }
    return failure(u"Cloudflare 时间数据缺失");
}

Expected<double, TimeSyncFailure> parseTimeAPI(const QByteArray &body)
{
    const auto invalid = [] { return failure(u"TimeAPI 时间数据无效"); };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return invalid();
    const QJsonObject object = document.object();

    // All seven fields must be present integers; any missing or non-integer field fails the whole
    // answer.
    constexpr std::array keys {"year", "month", "day", "hour", "minute", "seconds", "milliSeconds"};
    std::array<qint64, keys.size()> fields {};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json::Decoded<qint64> field
            = json::requireInteger(object, QLatin1StringView(keys[i]));
        if (!field)
            return invalid();
        fields[i] = *field;
    }
    const auto [year, month, day, hour, minute, second, milliSecond] = fields;

    // The fields must name a real wall-clock time: nothing is rolled over into the next unit.
    if (year < qint64(QDateTime::YearRange::First) || year > qint64(QDateTime::YearRange::Last))
        return invalid();
    // Each field is clamped to one step past its valid range before the int cast, so a huge value
    // such as month 10^12 becomes 13 and fails isValid instead of wrapping into a valid number.
    const QDate date(static_cast<int>(year), static_cast<int>(std::clamp<qint64>(month, 0, 13)),
        static_cast<int>(std::clamp<qint64>(day, 0, 32)));
    const QTime time(static_cast<int>(std::clamp<qint64>(hour, -1, 24)),
        static_cast<int>(std::clamp<qint64>(minute, -1, 60)),
        static_cast<int>(std::clamp<qint64>(second, -1, 60)),
        static_cast<int>(std::clamp<qint64>(milliSecond, -1, 1000)));
    if (!date.isValid() || !time.isValid())
        return invalid();
    // The fields are read as wall-clock time in BJ::timeZone(); a wall time that zone cannot
    // represent fails the next check.
    const QDateTime instant(date, time, BJ::timeZone());
    if (!instant.isValid())
        return invalid();
    return UnixTime::fromDateTime(instant);
}

} // namespace tokala::HTTPSDateClient
