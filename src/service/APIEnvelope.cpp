/*
 * Turns a response body into the service's envelope fields. parseObject checks that the body is
 * one JSON object. RawEnvelope::fromBody reads the code, the msg and the still-undecoded data from
 * it. Head::fromBody reuses that result and drops data. At each step the first decode error is
 * returned as it is.
 */
#include "service/APIEnvelope.h"

#include <QJsonDocument>

namespace tokala {
namespace {

json::Decoded<QJsonObject> parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A syntax error reports Qt's message and the offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        return json::failure(QStringLiteral("不是合法的 JSON（%1，位置 %2）")
                                 .arg(error.errorString())
                                 .arg(error.offset));
    // Well-formed JSON that is not an object, such as an array, is rejected here, since every key
    // lookup below needs an object.
    if (!document.isObject())
        return json::failure(QStringLiteral("不是 JSON 对象"));
    return document.object();
}

} // namespace

json::Decoded<RawEnvelope> RawEnvelope::fromBody(const QByteArray &body)
{
    const json::Decoded<QJsonObject> object = parseObject(body);
    if (!object)
        return unexpected(object.error());
    const json::Decoded<qint64> code = json::requireInteger(*object, QLatin1StringView("code"));
    if (!code)
        return unexpected(code.error());
    json::Decoded<std::optional<QString>> msg
        = json::optionalString(*object, QLatin1StringView("msg"));
    if (!msg)
        return unexpected(msg.error());
    RawEnvelope envelope {*code, std::move(msg).value(), std::nullopt};
    const QJsonValue data = object->value(QLatin1StringView("data"));
    // A null data is stored like a missing one, so decodeEnvelopeWithQt skips payload decoding in
    // both cases.
    if (!data.isUndefined() && !data.isNull())
        envelope.data = data;
    return envelope;
}

json::Decoded<Head> Head::fromBody(const QByteArray &body)
{
    json::Decoded<RawEnvelope> raw = RawEnvelope::fromBody(body);
    if (!raw)
        return unexpected(raw.error());
    return Head {raw->code, std::move(raw->msg)};
}

} // namespace tokala
