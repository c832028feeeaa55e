/*
 * Builds the HTTP answers the server writes: JSON envelopes of code, msg and data for API results,
 * HTML pages, redirects, raw bytes, and the reason phrase for a status line. Failures in an
 * envelope keep HTTP 200, except those from httpError, which sets both the code and the status.
 */
#include "Reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tokala::devserver {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

Reply Reply::ok(const QJsonValue &data)
{
    Reply reply;
    // Success is always code 0 with msg "ok", and data as given.
    reply.body = compact({{QStringLiteral("code"), 0},
        {QStringLiteral("msg"), QStringLiteral("ok")}, {QStringLiteral("data"), data}});
    return reply;
}

Reply Reply::failure(const Failure &failure)
{
    Reply reply;
    // data is sent as an explicit null.
    reply.body = compact({{QStringLiteral("code"), failure.code},
        {QStringLiteral("msg"), failure.msg}, {QStringLiteral("data"), QJsonValue::Null}});
    return reply;
}

Reply Reply::of(const Outcome<QJsonObject> &outcome)
{
    return outcome ? ok(*outcome) : failure(outcome.failure());
}

Reply Reply::httpError(int status, const QString &msg)
{
    // The status number doubles as the envelope code, so a 404 answers {"code":404,…} with HTTP
    // 404.
    Reply reply = failure({status, msg});
    reply.status = status;
    return reply;
}

Reply Reply::html(const QByteArray &page, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    reply.body = page;
    // no-store keeps these pages out of caches.
    reply.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return reply;
}

Reply Reply::seeOther(const QByteArray &location)
{
    // The body carries a plain link for clients that do not follow the Location header.
    Reply reply = html(QByteArrayLiteral("<!doctype html><a href=\"") + location
            + QByteArrayLiteral("\">继续</a>"),
        303);
    reply.headers.append({QByteArrayLiteral("Location"), location});
    return reply;
}

Reply Reply::bytes(const QByteArray &body, const QByteArray &contentType)
{
    Reply reply;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 303:
        return QByteArrayLiteral("See Other");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 413:
        return QByteArrayLiteral("Payload Too Large");
    case 415:
        return QByteArrayLiteral("Unsupported Media Type");
    case 421:
        return QByteArrayLiteral("Misdirected Request");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 502:
        return QByteArrayLiteral("Bad Gateway");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 504:
        return QByteArrayLiteral("Gateway Timeout");
    default:
        // Statuses without a phrase of their own get a generic one by class: 429 gives Client
        // Error, 501 gives Server Error.
        return status < 500 ? QByteArrayLiteral("Client Error") : QByteArrayLiteral("Server Error");
    }
}

} // namespace tokala::devserver
