/*
 * Validates and normalises a scene form's answers against the field records of the catalogue.
 * readSceneForm walks the fields in their listed order and looks up each one's key in the input.
 * An absent or null answer is replaced by fallback, an empty optional answer is skipped, and an
 * empty required answer fails. Any other answer goes to checkValue, which dispatches on the
 * field's "type" to one checker per kind and returns the stored value. Input keys that no field
 * names are ignored, and the first failing field ends the whole read.
 */
#include "SceneForm.h"

#include "Clock.h"
#include "FieldReader.h"

#include <algorithm>

namespace tokala::devserver {

namespace {

constexpr qsizetype maxTextLength = 50;
constexpr qsizetype maxTimes = 24;

using Checked = Outcome<QJsonValue>;

Failure wrong(const QString &label, const QString &what)
{
    return badRequest(QStringLiteral("「%1」%2").arg(label, what));
}

Checked checkNumber(const QJsonObject &field, const QString &label, const QJsonValue &value)
{
    // Bounds default to 0 and 999 when the field gives none. With min 1 and max 30, an answer of
    // 31 fails and an answer of 30 is stored as an integer.
    const qint64 min = jsonInteger(field.value(QStringLiteral("min"))).value_or(0);
    const qint64 max = jsonInteger(field.value(QStringLiteral("max"))).value_or(999);
    const std::optional<qint64> number = jsonInteger(value);
    if (!number || *number < min || *number > max)
        return wrong(label, QStringLiteral("应为 %1 到 %2 的整数").arg(min).arg(max));
    return QJsonValue(*number);
}

Checked checkTimes(const QString &label, const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    // toArray turns a non-array into an empty array, so isArray is tested explicitly. The 24 limit
    // counts entries before duplicates are dropped.
    if (!value.isArray() || array.size() > maxTimes)
        return wrong(label, QStringLiteral("最多 %1 个时间").arg(maxTimes));
    QStringList times;
    for (const QJsonValue &time : array) {
        if (!parseTimeOfDay(time.toString()).isValid())
            return wrong(label, QStringLiteral("的时间应为 HH:mm 格式"));
        if (!times.contains(time.toString()))
            times.append(time.toString());
    }
    // Duplicates are dropped and the rest sorted as strings, so ["09:00","08:00","09:00"] is
    // stored as ["08:00","09:00"].
    times.sort();
    return QJsonValue(QJsonArray::fromStringList(times));
}

Checked checkWeekdays(const QString &label, const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    // The limit of 7 applies before duplicates are removed, so eight entries are rejected even if
    // they name fewer distinct days.
    if (!value.isArray() || array.size() > 7)
        return wrong(label, QStringLiteral("应为星期几的列表"));
    QList<qint64> days;
    for (const QJsonValue &day : array) {
        const std::optional<qint64> number = jsonInteger(day);
        if (!number || *number < 0 || *number > 6)
            return wrong(label, QStringLiteral("只能是 0（周日）到 6（周六）"));
        if (!days.contains(*number))
            days.append(*number);
    }
    // [5,1,5] is stored as [1,5].
    std::sort(days.begin(), days.end());
    QJsonArray sorted;
    for (const qint64 day : days)
        sorted.append(day);
    return QJsonValue(sorted);
}

Checked checkSelect(const QJsonObject &field, const QString &label, const QJsonValue &value)
{
    for (const QJsonValue &option : field.value(QStringLiteral("options")).toArray()) {
        // QJsonValue equality includes the type, so the answer 1 does not match an option whose
        // value is "1". A field without options rejects every answer.
        if (option.toObject().value(QStringLiteral("value")) == value)
            return value;
    }
    return wrong(label, QStringLiteral("只能从给出的选项里选"));
}

Checked checkValue(const QJsonObject &field, const QString &label, const QJsonValue &value)
{
    const QString kind = field.value(QStringLiteral("type")).toString();
    if (kind == QLatin1String("text")) {
        // The length limit counts the trimmed text in QString units, and the trimmed text is what
        // gets stored.
        if (!value.isString() || value.toString().trimmed().size() > maxTextLength)
            return wrong(label, QStringLiteral("应为 %1 字以内的文字").arg(maxTextLength));
        return QJsonValue(value.toString().trimmed());
    }
    if (kind == QLatin1String("number"))
        return checkNumber(field, label, value);
    if (kind == QLatin1String("date")) {
        const QDate day = parseDay(value.toString());
        // A valid date outside the years 1900 to 2200 is rejected. An accepted date is returned as
        // sent, not re-formatted.
        if (!day.isValid() || day.year() < 1900 || day.year() > 2200)
            return wrong(label, QStringLiteral("应为 yyyy-MM-dd 格式的日期"));
        return value;
    }
    if (kind == QLatin1String("time")) {
        if (!parseTimeOfDay(value.toString()).isValid())
            return wrong(label, QStringLiteral("应为 HH:mm 格式的时间"));
        return value;
    }
    if (kind == QLatin1String("times"))
        return checkTimes(label, value);
    if (kind == QLatin1String("select"))
        return checkSelect(field, label, value);
    if (kind == QLatin1String("weekdays"))
        return checkWeekdays(label, value);
    if (kind == QLatin1String("location")) {
        // Only a string "name" is required. Other members of the location object pass through
        // unchecked.
        if (!value.isObject() || !value.toObject().value(QStringLiteral("name")).isString())
            return wrong(label, QStringLiteral("应为带名字的地点"));
        return value;
    }
    return wrong(label, QStringLiteral("这一项的类型服务端不认识"));
}

// What an untouched field stands for.
QJsonValue fallback(const QJsonObject &field, QDate today)
{
    const QString kind = field.value(QStringLiteral("type")).toString();
    // A date field always falls back to today, even if it declares a default.
    if (kind == QLatin1String("date"))
        return dayText(today);
    const QJsonValue given = field.value(QStringLiteral("default"));
    if (!given.isUndefined() && !given.isNull())
        return given;
    if (kind == QLatin1String("number"))
        return QJsonValue(jsonInteger(field.value(QStringLiteral("min"))).value_or(0));
    // An undefined result counts as empty in isEmptyValue, so such a field is either skipped or
    // reported as missing.
    return QJsonValue(QJsonValue::Undefined);
}

bool isEmptyValue(const QJsonValue &value)
{
    // A whitespace-only string and an empty array count as empty. A number 0 or false does not.
    return value.isUndefined() || value.isNull()
        || (value.isString() && value.toString().trimmed().isEmpty())
        || (value.isArray() && value.toArray().isEmpty());
}

} // namespace

const QStringList &desktopFieldKinds()
{
    // "location" is absent from this list, so a required location can never be answered from the
    // desktop.
    static const QStringList kinds {QStringLiteral("text"), QStringLiteral("number"),
        QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("times"),
        QStringLiteral("select"), QStringLiteral("weekdays")};
    return kinds;
}

Outcome<QJsonObject> readSceneForm(const QJsonArray &fields, const QJsonObject &input, QDate today)
{
    QJsonObject values;
    for (const QJsonValue &entry : fields) {
        const QJsonObject field = entry.toObject();
        const QString key = field.value(QStringLiteral("key")).toString();
        const QString label = field.value(QStringLiteral("label")).toString();
        const bool required = field.value(QStringLiteral("required")).toBool();
        QJsonValue value = input.value(key);
        // Only an absent or null answer gets the fallback. An empty string or empty array sent by
        // the client stays empty.
        if (value.isUndefined() || value.isNull())
            value = fallback(field, today);
        if (isEmptyValue(value)) {
            // A skipped optional field gets no key in the returned object.
            if (!required)
                continue;
            // An empty required field of a kind the desktop cannot render gets a message pointing
            // to the phone app instead of the plain missing-field message.
            if (!desktopFieldKinds().contains(field.value(QStringLiteral("type")).toString()))
                return badRequest(
                    QStringLiteral("「%1」这一项电脑版还填不了，请到手机小程序里添加这个场景")
                        .arg(label));
            return badRequest(QStringLiteral("请填写「%1」").arg(label));
        }
        Checked checked = checkValue(field, label, value);
        if (!checked)
            return checked.failure();
        values.insert(key, *checked);
    }
    return values;
}

} // namespace tokala::devserver
