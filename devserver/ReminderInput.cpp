/*
 * Validates and normalises reminder input taken from JSON request bodies. draft() reads a new
 * reminder and patch() reads changes to an existing one. Both read the shared fields with a
 * FieldReader, then hand the title to title(), the schedule to config() for the reminder's type,
 * and the channel list to notification(). config() uses one builder per type, which copies only
 * the keys that type knows into a fresh object, so other keys in the input never reach the result.
 * Each part returns a Failure with a Chinese message when its input is wrong.
 */
#include "ReminderInput.h"

#include "Clock.h"
#include "FieldReader.h"
#include "Titles.h"

#include <QJsonArray>

#include <tuple>
#include <utility>

namespace tokala::devserver {

namespace kinds {

const QStringList &all()
{
    static const QStringList names {QStringLiteral("todo"), QStringLiteral("birthday"),
        QStringLiteral("annual"), QStringLiteral("weekly"), QStringLiteral("countdown"),
        QStringLiteral("health")};
    return names;
}

bool isRecurring(const QString &type)
{
    return type != QLatin1String("todo") && type != QLatin1String("countdown");
}

} // namespace kinds

namespace channels {

const QStringList &all()
{
    static const QStringList names {QStringLiteral("wechat"), QStringLiteral("email"),
        QStringLiteral("sms"), QStringLiteral("voice")};
    return names;
}

} // namespace channels

namespace reminderInput {

namespace {

// Inclusive upper bound for advance.days; the lower bound is 0.
constexpr qint64 maxAdvanceDays = 365;

QJsonArray toArray(const QList<qint64> &numbers)
{
    QJsonArray array;
    for (const qint64 number : numbers)
        array.append(number);
    return array;
}

// A present, readable date is written back in dayText's form; a missing or bad one is left to the
// reader, which records any failure.
void copyDay(FieldReader &reader, QJsonObject &out, const QString &key, Presence presence)
{
    if (const std::optional<QDate> day = reader.day(key, presence))
        out.insert(key, dayText(*day));
}

QJsonObject birthdayConfig(FieldReader &reader)
{
    QJsonObject out;
    // is_lunar defaults to false when absent, and is always written out.
    const bool lunar = reader.boolean(QStringLiteral("is_lunar")).value_or(false);
    out.insert(QStringLiteral("is_lunar"), lunar);
    if (lunar) {
        // lunar_day is bounded by 30 while the solar day below is bounded by 31.
        const auto month = reader.integer(QStringLiteral("lunar_month"), 1, 12, Presence::required);
        const auto day = reader.integer(QStringLiteral("lunar_day"), 1, 30, Presence::required);
        if (month && day) {
            out.insert(QStringLiteral("lunar_month"), *month);
            out.insert(QStringLiteral("lunar_day"), *day);
        }
    } else {
        const auto month = reader.integer(QStringLiteral("month"), 1, 12, Presence::required);
        const auto day = reader.integer(QStringLiteral("day"), 1, 31, Presence::required);
        // The date is tried in 2000, a leap year, so 2-29 passes and 2-30 fails with "2 月没有 30 日".
        // Month and day are still copied, but the recorded failure makes config() reject the whole
        // object.
        if (month && day && !QDate(2000, int(*month), int(*day)).isValid())
            reader.fail(QStringLiteral("%1 月没有 %2 日").arg(*month).arg(*day));
        if (month && day) {
            out.insert(QStringLiteral("month"), *month);
            out.insert(QStringLiteral("day"), *day);
        }
    }
    if (const auto year = reader.integer(QStringLiteral("birth_year"), 1900, 2200))
        out.insert(QStringLiteral("birth_year"), *year);
    if (const auto kind = reader.text(QStringLiteral("anniversary_kind"), Presence::optional, 20))
        out.insert(QStringLiteral("anniversary_kind"), *kind);
    return out;
}

QJsonObject annualConfig(FieldReader &reader)
{
    QJsonObject out;
    // Both sets are required; their members are limited to 1–12 and 1–31.
    if (const auto months = reader.integerSet(QStringLiteral("months"), 1, 12, Presence::required))
        out.insert(QStringLiteral("months"), toArray(*months));
    if (const auto days = reader.integerSet(QStringLiteral("days"), 1, 31, Presence::required))
        out.insert(QStringLiteral("days"), toArray(*days));
    return out;
}

QJsonObject weeklyConfig(FieldReader &reader)
{
    QJsonObject out;
    const std::optional<QString> mode = reader.text(QStringLiteral("mode"), Presence::required, 10);
    if (!mode)
        return out;
    out.insert(QStringLiteral("mode"), *mode);
    // Interval mode needs only the step and the start date, and returns before weekdays are read,
    // so weekdays sent with it are dropped.
    if (*mode == QLatin1String("interval")) {
        if (const auto every
            = reader.integer(QStringLiteral("interval_days"), 1, 3650, Presence::required))
            out.insert(QStringLiteral("interval_days"), *every);
        copyDay(reader, out, QStringLiteral("start_date"), Presence::required);
        return out;
    }
    // Example: mode "workday" with no weekdays gives [1,2,3,4,5]; with weekdays [6], the given
    // list replaces that default.
    QList<qint64> fallback;
    if (*mode == QLatin1String("all"))
        fallback = {0, 1, 2, 3, 4, 5, 6};
    else if (*mode == QLatin1String("workday"))
        fallback = {1, 2, 3, 4, 5};
    else if (*mode != QLatin1String("custom"))
        reader.fail(QStringLiteral("字段 mode 应为 all、workday、custom 或 interval"));
    // Only custom and an unknown mode (already recorded as a failure) leave no default, and then
    // weekdays are required.
    const Presence weekdaysPresence = fallback.isEmpty() ? Presence::required : Presence::optional;
    const auto weekdays = reader.integerSet(QStringLiteral("weekdays"), 0, 6, weekdaysPresence);
    out.insert(QStringLiteral("weekdays"), toArray(weekdays.value_or(fallback)));
    return out;
}

QJsonObject healthConfig(FieldReader &reader)
{
    QJsonObject out;
    // The intervals list is required; the reader applies the two numeric limits to it.
    const auto times = reader.textList(QStringLiteral("intervals"), 48, 5, Presence::required);
    if (!times)
        return out;
    QStringList sorted;
    for (const QString &time : *times) {
        // The first item that is not a valid time of day ends the read with a failure.
        if (!parseTimeOfDay(time).isValid()) {
            reader.fail(QStringLiteral("字段 intervals 的每一项应为 HH:mm 格式的时间"));
            return out;
        }
        // Example: ["12:00","08:30","12:00"] becomes ["08:30","12:00"]: duplicates are dropped and
        // the rest is sorted as text.
        if (!sorted.contains(time))
            sorted.append(time);
    }
    sorted.sort();
    out.insert(QStringLiteral("intervals"), QJsonArray::fromStringList(sorted));
    return out;
}

} // namespace

Outcome<QJsonObject> config(const QString &type, const QJsonObject &raw)
{
    FieldReader reader(raw);
    QJsonObject out;
    if (type == QLatin1String("todo"))
        copyDay(reader, out, QStringLiteral("date"), Presence::required);
    else if (type == QLatin1String("countdown"))
        copyDay(reader, out, QStringLiteral("target_date"), Presence::required);
    else if (type == QLatin1String("birthday"))
        out = birthdayConfig(reader);
    else if (type == QLatin1String("annual"))
        out = annualConfig(reader);
    else if (type == QLatin1String("weekly"))
        out = weeklyConfig(reader);
    else if (type == QLatin1String("health"))
        out = healthConfig(reader);
    else
        return badRequest(QStringLiteral("提醒类型不对"));
    // The reader's failures are checked once, after the type's builder has finished reading.
    if (!reader.ok())
        return reader.failure();
    return out;
}

Outcome<std::pair<QString, bool>> title(const QString &raw)
{
    // Only a title that cleans down to nothing is refused; the sanitized flag is passed on with
    // the text.
    const CleanTitle cleaned = cleanTitle(raw);
    if (cleaned.text.isEmpty())
        return badRequest(QStringLiteral("标题不能为空"));
    return std::pair {cleaned.text, cleaned.sanitized};
}

Outcome<QStringList> notification(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    // A non-array would read as an empty array, so the isArray check is what refuses, for example,
    // a plain string. More than 16 elements are refused before any element is looked at.
    if (!value.isArray() || array.size() > 16)
        return badRequest(QStringLiteral("字段 notification 应为提醒方式的数组"));
    QStringList names;
    for (const QJsonValue &element : array) {
        const QString name = element.toString();
        if (!element.isString() || !channels::all().contains(name))
            return badRequest(QStringLiteral("不认识的提醒方式，只能是 wechat、email、sms、voice"));
        // Each channel is kept once, in first-seen order: ["sms","email","sms"] gives
        // ["sms","email"].
        if (!names.contains(name))
            names.append(name);
    }
    // An empty list is refused, so a request that sends notification must name at least one
    // channel.
    if (names.isEmpty())
        return badRequest(QStringLiteral("至少选一个提醒方式"));
    return names;
}

namespace {

// `advance` {time, days}: each key on its own.
void readAdvance(FieldReader &outer, std::optional<qint64> &days, std::optional<QString> &time)
{
    // Without an advance object both outputs stay as the caller passed them.
    const std::optional<QJsonObject> advance = outer.object(QStringLiteral("advance"));
    if (!advance)
        return;
    FieldReader reader(*advance);
    // days must lie in 0–365; a time that reads is stored in HH:mm form.
    days = reader.integer(QStringLiteral("days"), 0, maxAdvanceDays);
    if (const std::optional<QTime> at = reader.timeOfDay(QStringLiteral("time")))
        time = at->toString(QStringLiteral("HH:mm"));
    // The inner reader's failure is passed to the outer reader by its message, so the caller sees
    // it through the outer reader's ok().
    if (!reader.ok())
        outer.fail(reader.failure().msg);
}

} // namespace

Outcome<ReminderDraft> draft(const QJsonValue &data)
{
    if (!data.isObject())
        return badRequest(QStringLiteral("字段 data 应为对象"));
    const QJsonObject object = data.toObject();
    FieldReader reader(object);
    const std::optional<QString> type = reader.text(QStringLiteral("type"), Presence::required, 20);
    const std::optional<QString> rawTitle
        = reader.text(QStringLiteral("title"), Presence::required, 1000);
    // A missing config becomes an empty object, so the type's builder then reports its own
    // required fields as missing.
    const QJsonObject rawConfig = reader.object(QStringLiteral("config")).value_or(QJsonObject());
    std::optional<qint64> advanceDays;
    std::optional<QString> time;
    readAdvance(reader, advanceDays, time);
    // Failures in the shape of the fields are reported before the type is checked against the
    // known kinds.
    if (!reader.ok())
        return reader.failure();
    if (!kinds::all().contains(*type))
        return badRequest(QStringLiteral(
            "提醒类型不对，只能是 todo、birthday、annual、weekly、countdown、health"));
    ReminderDraft result;
    result.type = *type;
    const Outcome<std::pair<QString, bool>> cleaned = title(*rawTitle);
    if (!cleaned)
        return cleaned.failure();
    std::tie(result.title, result.titleSanitized) = *cleaned;
    Outcome<QJsonObject> schedule = config(*type, rawConfig);
    if (!schedule)
        return schedule.failure();
    result.config = *schedule;
    // With no advance object, or without its keys, a draft gets 0 days ahead and 09:00.
    result.advanceDays = advanceDays.value_or(0);
    result.time = time.value_or(QStringLiteral("09:00"));
    // An absent or null notification leaves the draft's own default list in place.
    if (object.contains(QStringLiteral("notification"))
        && !object.value(QStringLiteral("notification")).isNull()) {
        Outcome<QStringList> chosen = notification(object.value(QStringLiteral("notification")));
        if (!chosen)
            return chosen.failure();
        result.notification = *chosen;
    }
    return result;
}

// The patch carries no type of its own, so its config is checked against the type the caller
// gives.
Outcome<ReminderPatch> patch(const QJsonValue &data, const QString &type)
{
    if (!data.isObject())
        return badRequest(QStringLiteral("字段 data 应为对象"));
    const QJsonObject object = data.toObject();
    FieldReader reader(object);
    ReminderPatch result;
    const std::optional<QString> rawTitle
        = reader.text(QStringLiteral("title"), Presence::optional, 1000);
    const std::optional<QJsonObject> rawConfig = reader.object(QStringLiteral("config"));
    readAdvance(reader, result.advanceDays, result.time);
    result.status = reader.text(QStringLiteral("status"), Presence::optional, 20);
    if (!reader.ok())
        return reader.failure();
    // status may be absent; when present it must be active or completed.
    if (result.status && *result.status != QLatin1String("active")
        && *result.status != QLatin1String("completed"))
        return badRequest(QStringLiteral("字段 status 只能是 active 或 completed"));
    // Only the fields present in data are set in the result; the others stay unset.
    if (rawTitle) {
        const Outcome<std::pair<QString, bool>> cleaned = title(*rawTitle);
        if (!cleaned)
            return cleaned.failure();
        result.title = cleaned->first;
        result.titleSanitized = cleaned->second;
    }
    // A config in the patch is checked in full for the given type, just as draft() checks one.
    if (rawConfig) {
        Outcome<QJsonObject> schedule = config(type, *rawConfig);
        if (!schedule)
            return schedule.failure();
        result.config = *schedule;
    }
    const QJsonValue chosen = object.value(QStringLiteral("notification"));
    // As in draft(), null counts the same as absent.
    if (!chosen.isUndefined() && !chosen.isNull()) {
        Outcome<QStringList> names = notification(chosen);
        if (!names)
            return names.failure();
        result.notification = *names;
    }
    return result;
}

} // namespace reminderInput

} // namespace tokala::devserver
