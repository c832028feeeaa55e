#pragma once

#include "time/TimeSources.h"
#include "time/TimeSyncResult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QUrl>

#include <functional>

// The time read over HTTPS, for networks that block UDP port 123: the Cloudflare trace and
// TimeAPI, asked in that order. Stateless.
namespace tokala::HTTPSDateClient {

// Server time as Unix seconds from a reply body, or why the body does not give one.
using Parser = std::function<Expected<double, TimeSyncFailure>(const QByteArray &body)>;

using OffsetResult = Expected<double, OrCancelled<TimeSyncFailure>>;

// Asks each HTTPS source of `sources` in turn; the first that answers gives the result. The
// sources go by the names TimeSources gives them (the origin asked, once one is replaced).
[[nodiscard]] QCoro::Task<TimeSyncOutcome> fetchFallback(TimeSources sources = {},
    CancelToken cancel = {}, double timeoutSeconds = TimeSyncTimeouts {}.httpsSeconds);

// One GET of `url` (no cache, at most `timeoutSeconds`), read by `parser`: the server time minus
// the middle of the local send and receive times. A transport failure gives its own
// description (transportFailureText); a reply other than HTTP 2xx gives "HTTPS 服务响应异常".
[[nodiscard]] QCoro::Task<OffsetResult> offset(QUrl url, Parser parser, CancelToken cancel = {},
    double timeoutSeconds = TimeSyncTimeouts {}.httpsSeconds);

// How a transport failure reads: "连接被拒绝" when nothing listens at the origin, "网络不可用"
// when the network itself failed, "请求超时。" for a timeout (ours aborts the request), and the
// program's usual transport text for anything else.
[[nodiscard]] QString transportFailureText(QNetworkReply::NetworkError error);

// The "ts=<Unix seconds>" line of a Cloudflare trace body.
[[nodiscard]] Expected<double, TimeSyncFailure> parseCloudflareTrace(const QByteArray &body);

// TimeAPI's wall-clock fields (year, month, day, hour, minute, seconds, milliSeconds), which are
// China Standard Time.
[[nodiscard]] Expected<double, TimeSyncFailure> parseTimeAPI(const QByteArray &body);

} // namespace tokala::HTTPSDateClient
