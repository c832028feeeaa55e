/*
 * Derives the request URLs and shown names of the time sources from their origins, and builds the
 * set in use from environment overrides. A built-in origin is shown by its fixed name, and a
 * replaced one by its scheme, host and port. Each override is taken only when it is well formed;
 * otherwise the built-in value stays.
 */
#include "time/TimeSources.h"

#include <QtGlobal>

namespace tokala {
namespace {
QUrl withPath(QUrl origin, const QString &path, const QString &encodedQuery = {})
{
    origin.setPath(path);
    // An empty query clears any query the origin carried; StrictMode keeps the encoded "%2F" as
    // written.
    origin.setQuery(encodedQuery.isEmpty() ? QString() : encodedQuery, QUrl::StrictMode);
    return origin;
}

// Scheme, host and port: the part of an origin that says where a request goes.
QUrl bareOrigin(const QUrl &origin)
{
    return origin.adjusted(
        QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// `fixedName` while `origin` is the built-in one; the origin itself once it has been replaced.
QString sourceName(const QUrl &origin, const QUrl &builtIn, const QString &fixedName)
{
    const QUrl asked = bareOrigin(origin);
    // The comparison ignores paths, queries and user info, so the fixed name stays while only
    // those differ.
    return asked == bareOrigin(builtIn) ? fixedName : asked.toString();
}

} // namespace

QString TimeSources::ntpServerName(const QString &host, quint16 port)
{
    // The default port is left out of the name.
    if (port == TimeSources {}.ntpPort)
        return host;
    // A host containing ':' is bracketed so that the port separator stays unambiguous.
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

QString TimeSources::cloudflareName() const
{
    return sourceName(
        cloudflareOrigin, TimeSources {}.cloudflareOrigin, QStringLiteral("Cloudflare"));
}

QString TimeSources::timeAPIName() const
{
    return sourceName(timeAPIOrigin, TimeSources {}.timeAPIOrigin, QStringLiteral("TimeAPI"));
}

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
    // Comma-separated, empty pieces dropped; the entries are not trimmed.
    const QStringList hosts
        = qEnvironmentVariable("TOKALA_NTP_SERVERS").split(u',', Qt::SkipEmptyParts);
    if (!hosts.isEmpty())
        sources.ntpHosts = hosts;
    bool portOk = false;
    const uint port = qEnvironmentVariable("TOKALA_NTP_PORT").toUInt(&portOk);
    // Only 1 through 65535 replaces the port; anything else, or unparsable text, keeps the
    // default.
    if (portOk && port > 0 && port <= 65'535)
        sources.ntpPort = quint16(port);
    const QStringList origins
        = qEnvironmentVariable("TOKALA_TIME_HTTPS_ORIGINS").split(u',', Qt::SkipEmptyParts);
    // Exactly two origins, Cloudflare then TimeAPI, replace both; any other count keeps both
    // built-in ones.
    if (origins.size() == 2) {
        sources.cloudflareOrigin = QUrl(origins.at(0).trimmed());
        sources.timeAPIOrigin = QUrl(origins.at(1).trimmed());
    }
    return sources;
}

} // namespace tokala
