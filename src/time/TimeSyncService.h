#pragma once

#include "time/NTPError.h"
#include "time/TimeSources.h"
#include "time/TimeSyncResult.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>

namespace tokala {

// Measures one clock offset and says where it came from: up to four SNTP servers one after the
// other, then the HTTPS sources when every server failed. A plain value; both queries are fixed
// at construction (tests inject their own). Attempts never run in parallel, and cancellation is
// checked before each one.
class TimeSyncService final
{
public:
    // One SNTP query: (host, timeout in seconds, cancellation) → offset.
    using NTPQuery = std::function<QCoro::Task<NTPResult>(QString, double, CancelToken)>;
    // The HTTPS sources: (cancellation) → result.
    using HTTPSQuery = std::function<QCoro::Task<TimeSyncOutcome>(CancelToken)>;

    inline static const QString allFailedMessage = QStringLiteral("UDP/123 与 HTTPS 备用均不可用");

    // The real queries: NTPClient against the SNTP servers of `sources`, HTTPSDateClient against
    // its HTTPS sources.
    explicit TimeSyncService(TimeSources sources = {}, TimeSyncTimeouts timeouts = {});
    TimeSyncService(QStringList defaultHosts, NTPQuery ntpQuery, HTTPSQuery httpsQuery,
        double ntpTimeoutSeconds = TimeSyncTimeouts {}.ntpSeconds);

    // The hosts to try: `preferredHost`, then the default servers, each trimmed, the empty ones
    // and repeats (ignoring case) dropped, at most four.
    [[nodiscard]] QStringList ntpCandidates(const QString &preferredHost) const;

    // The first SNTP candidate that answers, else the HTTPS result. When everything fails, logs
    // one line naming every source asked (as TimeSources names them) with its error, and fails
    // with allFailedMessage.
    [[nodiscard]] QCoro::Task<TimeSyncOutcome> synchronize(
        QString preferredHost, CancelToken cancel = {}) const;

    // The HTTPS sources alone.
    [[nodiscard]] QCoro::Task<TimeSyncOutcome> fallback(CancelToken cancel = {}) const
    {
        return m_httpsQuery(std::move(cancel));
    }

    [[nodiscard]] const QStringList &defaultHosts() const { return m_defaultHosts; }

private:
    static constexpr qsizetype maximumCandidates = 4;

    // Runs on its own copies, so the service may be a temporary.
    [[nodiscard]] static QCoro::Task<TimeSyncOutcome> synchronizeWith(QStringList candidates,
        NTPQuery ntpQuery, HTTPSQuery httpsQuery, double ntpTimeoutSeconds, quint16 ntpPort,
        CancelToken cancel);

    QStringList m_defaultHosts;
    NTPQuery m_ntpQuery;
    HTTPSQuery m_httpsQuery;
    double m_ntpTimeoutSeconds = TimeSyncTimeouts {}.ntpSeconds;
    // Only names the servers in the log; the query itself knows where to send.
    quint16 m_ntpPort = TimeSources {}.ntpPort;
};

} // namespace tokala
