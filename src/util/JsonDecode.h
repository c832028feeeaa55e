#pragma once

#include "util/Expected.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading service answers. Two styles exist:
//  - lenient readers (`lenient…`) give nullopt for a key that is missing, null or of another JSON
//    type, so that the caller can apply the field's default;
//  - strict readers (`require…`, `optional…`) fail with a DecodeError that says which key broke,
//    where `optional…` accepts a missing or null key but not one of another type.
namespace tokala::json {

struct DecodeError final {
    QString path; // where in the value, e.g. "list[3]._id"; empty for the value itself
    QString reason; // what is wrong there

    [[nodiscard]] QString description() const
    {
        return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
    }
};

template <typename T>
using Decoded = Expected<T, DecodeError>;

[[nodiscard]] inline Unexpected<DecodeError> failure(QString reason)
{
    return {DecodeError {QString(), std::move(reason)}};
}

// Places a nested failure under a key or index: failureAt("list", {"[3]._id", …}) gives
// "list[3]._id".
[[nodiscard]] Unexpected<DecodeError> failureAt(QStringView where, const DecodeError &inner);
[[nodiscard]] inline Unexpected<DecodeError> failureAt(
    QLatin1StringView key, const DecodeError &inner)
{
    return failureAt(QStringView(QString(key)), inner);
}

// A JSON number that is a whole number representable as a signed 64-bit integer.
[[nodiscard]] std::optional<qint64> asInteger(const QJsonValue &value);

[[nodiscard]] std::optional<QString> lenientString(
    const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<bool> lenientBool(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<qint64> lenientInteger(
    const QJsonObject &object, QLatin1StringView key);
// Arrays decode as a whole: one element of another type makes the whole array absent.
[[nodiscard]] std::optional<QList<qint64>> lenientIntegerArray(
    const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<QStringList> lenientStringArray(
    const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] Decoded<QJsonObject> requireObject(const QJsonValue &value);
[[nodiscard]] Decoded<QString> requireString(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] Decoded<qint64> requireInteger(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] Decoded<bool> requireBool(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] Decoded<std::optional<QString>> optionalString(
    const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] Decoded<std::optional<qint64>> optionalInteger(
    const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] Decoded<std::optional<bool>> optionalBool(
    const QJsonObject &object, QLatin1StringView key);

// Decodes every element of a JSON array with `decodeElement`; the first failing element fails the
// whole array.
template <typename T, typename DecodeElement>
[[nodiscard]] Decoded<QList<T>> decodeArray(const QJsonValue &value, DecodeElement decodeElement)
{
    if (!value.isArray())
        return failure(QStringLiteral("不是数组"));
    const QJsonArray array = value.toArray();
    QList<T> elements;
    elements.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Decoded<T> element = decodeElement(array.at(i));
        if (!element)
            return failureAt(QStringLiteral("[%1]").arg(i), element.error());
        elements.append(std::move(element).value());
    }
    return elements;
}

// Decodes the array under `key`, which must be present.
template <typename T, typename DecodeElement>
[[nodiscard]] Decoded<QList<T>> requireArray(
    const QJsonObject &object, QLatin1StringView key, DecodeElement decodeElement)
{
    if (!object.contains(key))
        return Unexpected<DecodeError> {DecodeError {QString(key), QStringLiteral("缺少这个键")}};
    Decoded<QList<T>> elements = decodeArray<T>(object.value(key), decodeElement);
    if (!elements)
        return failureAt(QString(key), elements.error());
    return elements;
}

// Decodes the array under `key` when it is present and not null.
template <typename T, typename DecodeElement>
[[nodiscard]] Decoded<std::optional<QList<T>>> optionalArray(
    const QJsonObject &object, QLatin1StringView key, DecodeElement decodeElement)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QList<T>> {};
    Decoded<QList<T>> elements = decodeArray<T>(value, decodeElement);
    if (!elements)
        return failureAt(QString(key), elements.error());
    return std::optional<QList<T>> {std::move(elements).value()};
}

} // namespace tokala::json
