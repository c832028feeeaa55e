/*
 * Turns the service's answers about titles and mini-program entry points into records, and holds
 * the field kinds the client can render. TitleAck reads leniently and cannot fail. MiniProgramCode
 * and MiniProgramLink need an object with one string key, and they pass the first error on
 * unchanged.
 */
#include "service/OperationRecords.h"

namespace tokala {

json::Decoded<TitleAck> TitleAck::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return TitleAck {};
    return TitleAck {
        json::lenientBool(value.toObject(), QLatin1StringView("title_sanitized")).value_or(false)};
}

json::Decoded<MiniProgramCode> MiniProgramCode::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::requireObject(value);
    // On a non-object the object error is returned at once, and the key is never looked at.
    if (!object)
        return unexpected(object.error());
    json::Decoded<QString> qrcode = json::requireString(*object, QLatin1StringView("qrcode"));
    if (!qrcode)
        return unexpected(qrcode.error());
    return MiniProgramCode {std::move(qrcode).value()};
}

json::Decoded<MiniProgramLink> MiniProgramLink::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::requireObject(value);
    if (!object)
        return unexpected(object.error());
    json::Decoded<QString> url = json::requireString(*object, QLatin1StringView("url"));
    if (!url)
        return unexpected(url.error());
    return MiniProgramLink {std::move(url).value()};
}

const QStringList &storeCapabilities()
{
    // Built on the first call and returned by reference, so every caller shares one list.
    static const QStringList capabilities {
        QStringLiteral("text"),
        QStringLiteral("number"),
        QStringLiteral("date"),
        QStringLiteral("time"),
        QStringLiteral("times"),
        QStringLiteral("select"),
        QStringLiteral("weekdays"),
    };
    return capabilities;
}

} // namespace tokala
