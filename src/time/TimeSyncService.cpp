/*
 * Runs one time synchronisation. ntpCandidates builds the ordered host list, and synchronize
 * passes it, with copies of the stored queries, to the static coroutine synchronizeWith. That
 * coroutine awaits one SNTP query per host in turn and returns the first offset it gets. When
 * every host fails, it awaits the HTTPS query once and returns that result; if HTTPS also fails,
 * it logs the collected SNTP errors next to the HTTPS error and fails with allFailedMessage.
 * Cancellation, whether seen on the token or in a query's error, ends the run at once with
 * Cancelled.
 */
#include "time/TimeSyncService.h"

#include "time/HTTPSDateClient.h"
#include "time/NTPClient.h"
#include "util/Logging.h"

#include <QSet>

namespace tokala {

// The lambdas capture the port and a copy of the sources by value, so the queries keep no
// reference to the caller's TimeSources.
TimeSyncService::TimeSyncService(TimeSources sources, TimeSyncTimeouts timeouts)
    : m_defaultHosts(sources.ntpHosts)
    , m_ntpQuery([port = sources.ntpPort](QString host, double timeoutSeconds, CancelToken cancel) {
        return NTPClient::offset(std::move(host), timeoutSeconds, std::move(cancel), port);
    })
    , m_httpsQuery([sources, seconds = timeouts.httpsSeconds](CancelToken cancel) {
        return HTTPSDateClient::fetchFallback(sources, std::move(cancel), seconds);
    })
    , m_ntpTimeoutSeconds(timeouts.ntpSeconds)
    , m_ntpPort(sources.ntpPort)
{ }

// m_ntpPort keeps its default initialiser here, and it is used only to name hosts in the failure
// log.
TimeSyncService::TimeSyncService(
    QStringList defaultHosts, NTPQuery ntpQuery, HTTPSQuery httpsQuery, double ntpTimeoutSeconds)
    : m_defaultHosts(std::move(defaultHosts))
    , m_ntpQuery(std::move(ntpQuery))
    , m_httpsQuery(std::move(httpsQuery))
    , m_ntpTimeoutSeconds(ntpTimeoutSeconds)
{ }

QStringList TimeSyncService::ntpCandidates(const QString &preferredHost) const
{
    QStringList candidates;
    QSet<QString> taken;
    // The preferred host goes first, so it wins over a default spelled the same way. For example,
    // " NTP.aliyun.com " with the defaults gives NTP.aliyun.com, ntp.ntsc.ac.cn, cn.pool.ntp.org,
    // time.cloudflare.com: the default ntp.aliyun.com is a repeat once case is ignored, and
    // time.apple.com is cut by the limit of four.
    for (const QString &host : QStringList {preferredHost} + m_defaultHosts) {
        const QString trimmed = host.trimmed();
        if (trimmed.isEmpty() || taken.contains(trimmed.toLower()))
            continue;
        taken.insert(trimmed.toLower());
        candidates.append(trimmed);
        if (candidates.size() == maximumCandidates)
            break;
    }
    return candidates;
}

QCoro::Task<TimeSyncOutcome> TimeSyncService::synchronize(
    QString preferredHost, CancelToken cancel) const
{
    return synchronizeWith(ntpCandidates(preferredHost), m_ntpQuery, m_httpsQuery,
        m_ntpTimeoutSeconds, m_ntpPort, std::move(cancel));
}

QCoro::Task<TimeSyncOutcome> TimeSyncService::synchronizeWith(QStringList candidates,
    NTPQuery ntpQuery, HTTPSQuery httpsQuery, double ntpTimeoutSeconds, quint16 ntpPort,
    CancelToken cancel)
{
    QStringList errors;
    for (const QString &host : candidates) {
        if (cancel.isCancelled())
            co_return unexpected(Cancelled {});
        const NTPResult result = co_await ntpQuery(host, ntpTimeoutSeconds, cancel);
        if (result)
            co_return TimeSyncResult {TimeSyncSource::ntp(host), *result};
        // A query can report cancellation through its error as well as through the token, and that
        // ends the run instead of being recorded as a host failure.
        if (isCancellation(result.error()))
            co_return unexpected(Cancelled {});
        // Any non-cancellation error is read as an NTPError; std::get throws if the error holds
        // another alternative.
        errors.append(TimeSources::ntpServerName(host, ntpPort) + QStringLiteral(": ")
            + std::get<NTPError>(result.error()).description());
    }

    if (cancel.isCancelled())
        co_return unexpected(Cancelled {});
    TimeSyncOutcome fallback = co_await httpsQuery(cancel);
    // A successful or cancelled HTTPS outcome is returned unchanged, so only an HTTPS failure
    // reaches the summary log.
    if (fallback || isCancellation(fallback.error()))
        co_return fallback;
    qCInfo(lcTime).noquote() << QStringLiteral("校时失败。NTP: ")
            + errors.join(QStringLiteral(" | ")) + QStringLiteral("; HTTPS: ")
            + std::get<TimeSyncFailure>(fallback.error()).description();
    co_return unexpected(TimeSyncFailure {allFailedMessage});
}

} // namespace tokala
