#include "schedule/Schedule.h"

#include "schedule/ChineseCalendar.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tokala::devserver {

namespace {

// Years ahead that a search over yearly patterns looks at: enough for 29 February across a
// century year that is not a leap year (2096 → 2104).
constexpr int kYearsSearched = 9;

// Every day the engine works on lies within these years; beyond them there is no due day.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// A whole number within [min, max], from a JSON number; absent for anything else.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 min, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range check comes before the conversion: converting an out-of-range double is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || number < static_cast<double>(min)
        || number > static_cast<double>(max))
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<int> wholeNumber(const QJsonObject &config, QLatin1StringView key, int min, int max)
{
    const std::optional<qint64> number = wholeNumber(config.value(key), min, max);
    if (!number)
        return std::nullopt;
    return static_cast<int>(*number);
}

// A non-empty array of whole numbers within [min, max], sorted ascending without repeats.
std::optional<QList<int>> wholeNumbers(
    const QJsonObject &config, QLatin1StringView key, int min, int max)
{
    const QJsonValue value = config.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<int> numbers;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        const std::optional<qint64> number = wholeNumber(element, min, max);
        if (!number)
            return std::nullopt;
        numbers.append(static_cast<int>(*number));
    }
    if (numbers.isEmpty())
        return std::nullopt;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// "yyyy-MM-dd" (month and day may have one digit), a real Gregorian day.
std::optional<QDate> parseDay(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (!value.isString())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(
        match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// "HH:mm" (the hour may have one digit).
std::optional<QTime> parseTimeOfDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// `is_lunar`: absent or null reads as false; another type is malformed.
std::optional<bool> isLunar(const QJsonObject &config)
{
    const QJsonValue value = config.value(QLatin1StringView("is_lunar"));
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// The first day on or after `from`, within `days` days, for which `matches` holds.
std::optional<QDate> firstDay(QDate from, int days, const std::function<bool(QDate)> &matches)
{
    for (int offset = 0; offset < days; ++offset) {
        const QDate day = from.addDays(offset);
        if (matches(day))
            return day;
    }
    return std::nullopt;
}

int weekdayNumber(QDate day)
{
    return day.dayOfWeek() % 7; // Qt: 1 = Monday … 7 = Sunday; here 0 = Sunday
}

std::optional<QDate> nextSolarBirthday(const QJsonObject &config, QDate reference)
{
    const std::optional<int> month = wholeNumber(config, QLatin1StringView("month"), 1, 12);
    const std::optional<int> day = wholeNumber(config, QLatin1StringView("day"), 1, 31);
    if (!month || !day || !QDate::isValid(2000, *month, *day)) // 2000: a leap year
        return std::nullopt;
    for (int year = reference.year(); year <= reference.year() + 1; ++year) {
        QDate occurrence(year, *month, *day);
        if (!occurrence.isValid()) // 29 February in a common year
            occurrence = QDate(year, 2, 28);
        if (occurrence >= reference)
            return occurrence;
    }
    return std::nullopt;
}

std::optional<QDate> nextLunarBirthday(const QJsonObject &config, QDate reference)
{
    const std::optional<int> month = wholeNumber(config, QLatin1StringView("lunar_month"), 1, 12);
    const std::optional<int> day = wholeNumber(config, QLatin1StringView("lunar_day"), 1, 30);
    if (!month || !day)
        return std::nullopt;
    // The lunar year that began in the previous Gregorian year reaches into this one's first weeks.
    for (int year = reference.year() - 1; year <= reference.year() + 1; ++year) {
        const std::optional<QDate> occurrence = lunar::toGregorian(year, *month, *day);
        if (occurrence && *occurrence >= reference)
            return occurrence;
    }
    return std::nullopt;
}

std::optional<QDate> nextBirthday(const QJsonObject &config, QDate reference)
{
    const std::optional<bool> lunar = isLunar(config);
    if (!lunar)
        return std::nullopt;
    return *lunar ? nextLunarBirthday(config, reference) : nextSolarBirthday(config, reference);
}

std::optional<QDate> nextAnnual(const QJsonObject &config, QDate reference)
{
    const std::optional<QList<int>> months
        = wholeNumbers(config, QLatin1StringView("months"), 1, 12);
    const std::optional<QList<int>> days = wholeNumbers(config, QLatin1StringView("days"), 1, 31);
    if (!months || !days)
        return std::nullopt;
    for (int year = reference.year(); year <= reference.year() + kYearsSearched; ++year) {
        for (const int month : *months) {
            for (const int day : *days) {
                const QDate occurrence(year, month, day); // invalid where the day does not exist
                if (occurrence.isValid() && occurrence >= reference)
                    return occurrence;
            }
        }
    }
    return std::nullopt;
}

std::optional<QDate> nextInterval(const QJsonObject &config, QDate reference)
{
    const std::optional<qint64> interval
        = wholeNumber(config.value(QLatin1StringView("interval_days")), 1, kMaxIntervalDays);
    const std::optional<QDate> start = parseDay(config.value(QLatin1StringView("start_date")));
    if (!interval || !start)
        return std::nullopt;
    if (reference <= *start)
        return start;
    const qint64 elapsed = start->daysTo(reference);
    const qint64 steps = (elapsed + *interval - 1) / *interval; // rounded up
    const QDate occurrence = start->addDays(steps * *interval);
    if (!occurrence.isValid())
        return std::nullopt;
    return occurrence;
}

std::optional<QDate> nextWeekly(const QJsonObject &config, QDate reference)
{
    const QJsonValue modeValue = config.value(QLatin1StringView("mode"));
    if (!modeValue.isString())
        return std::nullopt;
    const QString mode = modeValue.toString();
    if (mode == QLatin1StringView("interval"))
        return nextInterval(config, reference);
    if (mode == QLatin1StringView("all"))
        return reference;
    if (mode == QLatin1StringView("workday"))
        return firstDay(reference, 7, [](QDate day) {
            const int weekday = weekdayNumber(day);
            return weekday >= 1 && weekday <= 5;
        });
    if (mode == QLatin1StringView("custom")) {
        const std::optional<QList<int>> weekdays
            = wholeNumbers(config, QLatin1StringView("weekdays"), 0, 6);
        if (!weekdays)
            return std::nullopt;
        return firstDay(
            reference, 7, [&](QDate day) { return weekdays->contains(weekdayNumber(day)); });
    }
    return std::nullopt;
}

// The times of day of a health reminder: `intervals`, or the reminder's `time` without them.
std::optional<QList<QTime>> healthTimes(const ScheduleInput &input)
{
    const QJsonValue intervals = input.config.value(QLatin1StringView("intervals"));
    QList<QTime> times;
    if (intervals.isArray()) {
        const QJsonArray array = intervals.toArray();
        for (const QJsonValue &element : array) {
            const std::optional<QTime> time
                = element.isString() ? parseTimeOfDay(element.toString()) : std::nullopt;
            if (!time)
                return std::nullopt;
            times.append(*time);
        }
    } else if (!intervals.isUndefined() && !intervals.isNull()) {
        return std::nullopt;
    }
    if (times.isEmpty()) {
        const std::optional<QTime> time = parseTimeOfDay(input.time);
        if (!time)
            return std::nullopt;
        times.append(*time);
    }
    return times;
}

// Today if one of the times of day is still later than `now`, else tomorrow.
std::optional<QDate> nextHealth(const ScheduleInput &input, const QDateTime &beijingNow)
{
    const std::optional<QList<QTime>> times = healthTimes(input);
    if (!times)
        return std::nullopt;
    const QTime clock = beijingNow.time();
    const bool stillAhead
        = std::any_of(times->cbegin(), times->cend(), [&](QTime time) { return time > clock; });
    return stillAhead ? beijingNow.date() : beijingNow.date().addDays(1);
}

// The one day of a one-shot kind, unless it has been completed.
std::optional<QDate> oneShot(
    const QJsonObject &config, QLatin1StringView key, std::optional<QDate> doneThrough)
{
    const std::optional<QDate> day = parseDay(config.value(key));
    if (!day || (doneThrough && *doneThrough >= *day))
        return std::nullopt;
    return day;
}

bool inRange(QDate day)
{
    return day.isValid() && day.year() >= kFirstYear && day.year() <= kLastYear;
}

} // namespace

const QTimeZone &beijingTimeZone()
{
    // China has kept UTC+8 without daylight saving since 1991: a fixed offset is the fallback
    // when the zone database lacks the name.
    static const QTimeZone zone = [] {
        QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
        return shanghai.isValid() ? shanghai : QTimeZone(8 * 3600);
    }();
    return zone;
}

DueDays dueDays(const ScheduleInput &input, const QDateTime &now, std::optional<QDate> doneThrough)
{
    if (!now.isValid())
        return {};
    const QDateTime beijingNow = now.toTimeZone(beijingTimeZone());
    const QDate today = beijingNow.date();
    if (doneThrough && !doneThrough->isValid())
        doneThrough.reset();
    if (!inRange(today))
        return {};

    QDate reference = today;
    if (doneThrough && doneThrough->addDays(1) > reference)
        reference = doneThrough->addDays(1);
    if (!inRange(reference))
        return {};

    const QString &type = input.type;
    std::optional<QDate> next;
    bool usesAdvance = true;
    if (type == QLatin1StringView("todo")) {
        next = oneShot(input.config, QLatin1StringView("date"), doneThrough);
    } else if (type == QLatin1StringView("countdown")) {
        next = oneShot(input.config, QLatin1StringView("target_date"), doneThrough);
    } else if (type == QLatin1StringView("birthday")) {
        next = nextBirthday(input.config, reference);
    } else if (type == QLatin1StringView("annual")) {
        next = nextAnnual(input.config, reference);
    } else if (type == QLatin1StringView("weekly")) {
        next = nextWeekly(input.config, reference);
    } else if (type == QLatin1StringView("health")) {
        usesAdvance = false;
        next = nextHealth(input, beijingNow);
        if (next && *next < reference)
            next = reference;
    }
    if (!next || !inRange(*next))
        return {};

    const qint64 advance
        = usesAdvance ? std::clamp<qint64>(input.advanceDays, 0, kMaxAdvanceDays) : 0;
    QDate fire = next->addDays(-advance);
    if (fire < today)
        fire = *next;
    return DueDays {next, fire};
}

std::optional<QDateTime> nextDateChangesAt(
    const ScheduleInput &input, const QDateTime &now, std::optional<QDate> doneThrough)
{
    const std::optional<QDate> next = dueDays(input, now, doneThrough).nextDate;
    if (!next || input.type == QLatin1StringView("todo")
        || input.type == QLatin1StringView("countdown"))
        return std::nullopt;
    if (input.type == QLatin1StringView("health")) {
        // Until the last time of day has come on that day, that day is the next one.
        const std::optional<QList<QTime>> times = healthTimes(input);
        return QDateTime(
            *next, *std::max_element(times->cbegin(), times->cend()), beijingTimeZone());
    }
    // The first occurrence on or after a later day is the same one until that day is over.
    return QDateTime(next->addDays(1), QTime(0, 0), beijingTimeZone());
}

} // namespace tokala::devserver
