/*
 * Checks the fields of a JSON request body one at a time, returning each value as a typed optional
 * and recording only the first complaint. Every reader goes through present, which treats a
 * missing field and null alike and complains only for required fields. Type and range checks
 * follow, and a reader that fails returns nothing. day and timeOfDay reuse text with a short
 * length cap before passing the string to the Clock parsers. integerSet and textList check each
 * array element the same way the single-value readers do.
 */
#include "FieldReader.h"

#include "Clock.h"

#include <algorithm>
#include <cmath>

namespace tokala::devserver {

// A double is exact up to 2^53, so this bound keeps the cast lossless: 42.0 gives 42, while 2.5,
// the string "42" and 1e300 give nothing.
std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > exactLimit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

FieldReader::FieldReader(QJsonObject object)
    : m_object(std::move(object))
{ }

// Later failures are ignored so the message names the first bad field; readers keep running and
// may still return values after a failure.
void FieldReader::fail(QString msg)
{
    if (!m_failure)
        m_failure = badRequest(std::move(msg));
}

std::optional<QJsonValue> FieldReader::present(const QString &key, Presence presence)
{
    // An absent key reads as undefined, so a missing key and an explicit null take the same path
    // here.
    const QJsonValue value = m_object.value(key);
    if (!value.isUndefined() && !value.isNull())
        return value;
    if (presence == Presence::required)
        fail(QStringLiteral("缺少字段 %1").arg(key));
    return std::nullopt;
}

std::optional<QString> FieldReader::text(const QString &key, Presence presence, qsizetype maxLength)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        fail(QStringLiteral("字段 %1 应为文字").arg(key));
        return std::nullopt;
    }
    QString text = value->toString();
    // The length counts QString units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (text.size() > maxLength) {
        fail(QStringLiteral("字段 %1 太长了").arg(key));
        return std::nullopt;
    }
    return text;
}

std::optional<qint64> FieldReader::integer(
    const QString &key, qint64 min, qint64 max, Presence presence)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    const std::optional<qint64> number = jsonInteger(*value);
    if (!number) {
        fail(QStringLiteral("字段 %1 应为整数").arg(key));
        return std::nullopt;
    }
    if (*number < min || *number > max) {
        fail(QStringLiteral("字段 %1 应在 %2 到 %3 之间").arg(key).arg(min).arg(max));
        return std::nullopt;
    }
    return number;
}

std::optional<bool> FieldReader::boolean(const QString &key, Presence presence)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        fail(QStringLiteral("字段 %1 应为 true 或 false").arg(key));
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<QJsonObject> FieldReader::object(const QString &key, Presence presence)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        fail(QStringLiteral("字段 %1 应为对象").arg(key));
        return std::nullopt;
    }
    return value->toObject();
}

std::optional<QDate> FieldReader::day(const QString &key, Presence presence)
{
    // Ten characters is exactly the length of yyyy-MM-dd, so longer text fails as too long before
    // any parsing.
    const std::optional<QString> raw = text(key, presence, 10);
    if (!raw)
        return std::nullopt;
    const QDate parsed = parseDay(*raw);
    if (!parsed.isValid() || parsed.year() < 1900 || parsed.year() > 2200) {
        fail(QStringLiteral("字段 %1 应为 yyyy-MM-dd 格式的日期").arg(key));
        return std::nullopt;
    }
    return parsed;
}

std::optional<QTime> FieldReader::timeOfDay(const QString &key, Presence presence)
{
    // Five characters is the length of HH:mm.
    const std::optional<QString> raw = text(key, presence, 5);
    if (!raw)
        return std::nullopt;
    const QTime parsed = parseTimeOfDay(*raw);
    if (!parsed.isValid()) {
        fail(QStringLiteral("字段 %1 应为 HH:mm 格式的时间").arg(key));
        return std::nullopt;
    }
    return parsed;
}

std::optional<QList<qint64>> FieldReader::integerSet(
    const QString &key, qint64 min, qint64 max, Presence presence)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    const QJsonArray array = value->toArray();
    // toArray gives an empty array for a non-array, but isArray is still checked, so both cases
    // report the same message. The size cap allows 64 more elements than the range holds, which
    // leaves room for repeats: with min 1 and max 7, up to 71 items pass.
    if (!value->isArray() || array.isEmpty() || array.size() > max - min + 1 + 64) {
        fail(QStringLiteral("字段 %1 应为不空的整数数组").arg(key));
        return std::nullopt;
    }
    QList<qint64> numbers;
    for (const QJsonValue &element : array) {
        const std::optional<qint64> number = jsonInteger(element);
        if (!number || *number < min || *number > max) {
            fail(QStringLiteral("字段 %1 的每一项应为 %2 到 %3 的整数").arg(key).arg(min).arg(max));
            return std::nullopt;
        }
        numbers.append(*number);
    }
    // Sorting first lets unique drop every repeat: [3, 1, 3] becomes [1, 3].
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::optional<QStringList> FieldReader::textList(
    const QString &key, qsizetype maxItems, qsizetype maxLength, Presence presence)
{
    const std::optional<QJsonValue> value = present(key, presence);
    if (!value)
        return std::nullopt;
    const QJsonArray array = value->toArray();
    if (!value->isArray() || array.isEmpty() || array.size() > maxItems) {
        fail(QStringLiteral("字段 %1 应为不空的数组（最多 %2 项）").arg(key).arg(maxItems));
        return std::nullopt;
    }
    QStringList texts;
    for (const QJsonValue &element : array) {
        // Unlike integerSet, this keeps the items in their order and keeps repeats.
        if (!element.isString() || element.toString().size() > maxLength) {
            fail(QStringLiteral("字段 %1 的每一项应为文字").arg(key));
            return std::nullopt;
        }
        texts.append(element.toString());
    }
    return texts;
}

} // namespace tokala::devserver
