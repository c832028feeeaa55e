/*
 * Parses the feed's JSON answer into an UpdateManifest and gives a reason for the log at the first
 * field of the wrong type. decode checks the size, the JSON shape and the envelope's code, then
 * hands data to decodeManifest; both use wholeNumber for integer fields.
 */
#include "update/UpdateManifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tokala::update {
namespace {

// A JSON number that is a whole number a qint64 holds.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Above 2^53 a double may no longer equal the number written in the JSON, so larger values are
    // refused rather than taken inexactly.
    constexpr double limit = 9007199254740992.0; // 2^53: beyond it doubles skip whole numbers
    // Rejects NaN and infinity, fractions such as 1.5, and magnitudes past the limit; the limit
    // also keeps the cast to qint64 in range.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

Expected<UpdateManifest, QString> decodeManifest(const QJsonObject &object)
{
    UpdateManifest manifest;
    // Each key points at the field it fills, so one loop checks all four required texts, and the
    // first missing or non-text key ends the decode.
    const std::pair<QLatin1StringView, QString *> texts[] = {
        {QLatin1StringView("version"), &manifest.version},
        {QLatin1StringView("notes"), &manifest.notes},
        {QLatin1StringView("url"), &manifest.url},
        {QLatin1StringView("sha256"), &manifest.sha256},
    };
    for (const auto &[key, field] : texts) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return unexpected(QStringLiteral("data.%1 不是文本").arg(key));
        *field = value.toString();
    }
    const std::optional<qint64> size = wholeNumber(object.value(QLatin1StringView("size")));
    // A negative size is refused because the download uses it as the upper bound.
    if (!size || *size < 0)
        return unexpected(QStringLiteral("data.size 不是非负整数"));
    manifest.size = *size;
    const QJsonValue minOs = object.value(QLatin1StringView("min_os"));
    // min_os is optional: absent or null leaves it empty, and any other non-text value fails.
    if (minOs.isString())
        manifest.minOs = minOs.toString();
    else if (!minOs.isUndefined() && !minOs.isNull())
        return unexpected(QStringLiteral("data.min_os 不是文本"));
    return manifest;
}

} // namespace

Expected<std::optional<UpdateManifest>, QString> UpdateEnvelope::decode(const QByteArray &body)
{
    if (body.size() > maxBytes)
        return unexpected(QStringLiteral("回复太大（%1 字节）").arg(body.size()));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unexpected(QStringLiteral("回复不是 JSON 对象"));
    const QJsonObject envelope = document.object();
    // code must be an integer, but its value is not used.
    if (!wholeNumber(envelope.value(QLatin1StringView("code"))))
        return unexpected(QStringLiteral("code 不是整数"));
    const QJsonValue data = envelope.value(QLatin1StringView("data"));
    if (data.isUndefined() || data.isNull())
        return std::optional<UpdateManifest>();
    if (!data.isObject())
        return unexpected(QStringLiteral("data 不是对象"));
    Expected<UpdateManifest, QString> manifest = decodeManifest(data.toObject());
    if (!manifest)
        return unexpected(manifest.error());
    return std::optional<UpdateManifest>(std::move(manifest).value());
}

} // namespace tokala::update
