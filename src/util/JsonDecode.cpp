/*
 * Implements the lenient and strict JSON readers. Lenient readers turn any mismatch into nullopt;
 * strict ones return a DecodeError built by missingKey or wrongType with the key as its path, and
 * failureAt prefixes an outer key or index so nested failures read as one path. Every integer read
 * goes through asInteger.
 */
#include "util/JsonDecode.h"

#include <cmath>

namespace tokala::json {
namespace {

Unexpected<DecodeError> missingKey(QLatin1StringView key)
{
    return {DecodeError {QString(key), QStringLiteral("缺少这个键")}};
}

Unexpected<DecodeError> wrongType(QLatin1StringView key, const QString &expected)
{
    return {DecodeError {QString(key), QStringLiteral("不是") + expected}};
}

bool isAbsent(const QJsonValue &value)
{
    // Null counts as absent here, and only the optional readers use this test.
    return value.isUndefined() || value.isNull();
}

} // namespace

Unexpected<DecodeError> failureAt(QStringView where, const DecodeError &inner)
{
    // Index paths attach directly, key paths after a dot: "list" with "_id" gives "list._id", and
    // with an empty inner path gives just "list".
    const bool needsDot = !inner.path.isEmpty() && !inner.path.startsWith(u'[');
    QString path = where.toString() + (needsDot ? QStringLiteral(".") : QString()) + inner.path;
    return {DecodeError {std::move(path), inner.reason}};
}

std::optional<qint64> asInteger(const QJsonValue &value)
{
    // Strings, booleans, null and missing values are rejected before any probing.
    if (!value.isDouble())
        return std::nullopt;
    // QJsonValue keeps integers exactly; a double counts when it is a whole number in range.
    constexpr qint64 probeA = 0;
    constexpr qint64 probeB = 1;
    // toInteger returns its default when the value is not exactly a qint64, so two different
    // defaults expose the fallback: 2.5 gives 0 and 1 and is rejected, while 0 gives 0 and 0 and
    // is accepted.
    const qint64 a = value.toInteger(probeA);
    const qint64 b = value.toInteger(probeB);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<QString> lenientString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> lenientBool(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> lenientInteger(const QJsonObject &object, QLatin1StringView key)
{
    return asInteger(object.value(key));
}

std::optional<QList<qint64>> lenientIntegerArray(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<qint64> numbers;
    numbers.reserve(array.size());
    // An empty array gives an empty list, which callers can tell apart from a missing key.
    for (const QJsonValue &element : array) {
        const std::optional<qint64> number = asInteger(element);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

std::optional<QStringList> lenientStringArray(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList strings;
    strings.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

Decoded<QJsonObject> requireObject(const QJsonValue &value)
{
    // The failure has an empty path; the caller places it with failureAt.
    if (!value.isObject())
        return failure(QStringLiteral("不是 JSON 对象"));
    return value.toObject();
}

Decoded<QString> requireString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // Only a missing key counts as missing here: a key present with null fails the type check
    // instead, unlike the optional readers.
    if (value.isUndefined())
        return missingKey(key);
    if (!value.isString())
        return wrongType(key, QStringLiteral("字符串"));
    return value.toString();
}

Decoded<qint64> requireInteger(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return missingKey(key);
    const std::optional<qint64> number = asInteger(value);
    // 3.0 passes as 3; 1e20 is out of the signed 64-bit range and fails as the wrong type.
    if (!number)
        return wrongType(key, QStringLiteral("整数"));
    return *number;
}

Decoded<bool> requireBool(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return missingKey(key);
    if (!value.isBool())
        return wrongType(key, QStringLiteral("布尔值"));
    return value.toBool();
}

Decoded<std::optional<QString>> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<QString> {};
    if (!value.isString())
        return wrongType(key, QStringLiteral("字符串"));
    return std::optional<QString> {value.toString()};
}

Decoded<std::optional<qint64>> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<qint64> {};
    const std::optional<qint64> number = asInteger(value);
    if (!number)
        return wrongType(key, QStringLiteral("整数"));
    return std::optional<qint64> {*number};
}

Decoded<std::optional<bool>> optionalBool(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<bool> {};
    if (!value.isBool())
        return wrongType(key, QStringLiteral("布尔值"));
    return std::optional<bool> {value.toBool()};
}

} // namespace tokala::json
