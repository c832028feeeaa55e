#include "time/TimeSources.h"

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

} // namespace tokala
