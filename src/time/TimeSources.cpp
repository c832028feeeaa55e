#include "time/TimeSources.h"

#include <QtGlobal>

namespace tokala {
namespace {
QUrl withPath(QUrl origin, const QString &path, const QString &encodedQuery = {})
{
    origin.setPath(path);
    origin.setQuery(encodedQuery.isEmpty() ? QString() : encodedQuery, QUrl::StrictMode);
    return origin;
}
} // namespace

QUrl TimeSources::cloudflareTraceURL() const
{
    return withPath(cloudflareOrigin, QStringLiteral("/cdn-cgi/trace"));
}

QUrl TimeSources::timeAPIURL() const
{
    return withPath(timeAPIOrigin, QStringLiteral("/api/time/current/zone"),
        QStringLiteral("timeZone=Asia%2FShanghai"));
}

TimeSources TimeSources::configured()
{
    TimeSources sources;
    const QStringList hosts
        = qEnvironmentVariable("TOKALA_NTP_SERVERS").split(u',', Qt::SkipEmptyParts);
    if (!hosts.isEmpty())
        sources.ntpHosts = hosts;
    bool portOk = false;
    const uint port = qEnvironmentVariable("TOKALA_NTP_PORT").toUInt(&portOk);
    if (portOk && port > 0 && port <= 65'535)
        sources.ntpPort = quint16(port);
    const QStringList origins
        = qEnvironmentVariable("TOKALA_TIME_HTTPS_ORIGINS").split(u',', Qt::SkipEmptyParts);
    if (origins.size() == 2) {
        sources.cloudflareOrigin = QUrl(origins.at(0).trimmed());
        sources.timeAPIOrigin = QUrl(origins.at(1).trimmed());
    }
    return sources;
}

} // namespace tokala
