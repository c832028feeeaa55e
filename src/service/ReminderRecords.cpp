/*
 * Maps each reminder kind to its wire string, label and icon through one table, encodes schedules
 * back to the service's JSON, and decodes reminders and pages. Single reminders and configs are
 * read by ReminderDecoding through a Qt object reader, with _id as the only strict key. dueDay and
 * anniversaryElapsed derive display values; the second uses today's date as Clock reports it.
 */
#include "service/ReminderRecords.h"

#include "service/JsonObjectReader.h"
#include "service/ReminderDecoding.h"

#include "util/Clock.h"

#include <QDate>
#include <QJsonArray>

#include <limits>

namespace tokala {
namespace {

struct TypeInfo final {
    ReminderType type;
    QLatin1StringView raw;
    const char16_t *label;
    QLatin1StringView symbol; // the icon of resources/symbols/ that stands for the kind
};

// Every lookup scans this table, so each ReminderType case needs a row; infoOf reaches
// Q_UNREACHABLE for a case without one.
constexpr std::array<TypeInfo, 6> typeInfos {{
    {ReminderType::todo, QLatin1StringView("todo"), u"待办", QLatin1StringView("checklist")},
    {ReminderType::birthday, QLatin1StringView("birthday"), u"纪念日",
        QLatin1StringView("gift.fill")},
    {ReminderType::annual, QLatin1StringView("annual"), u"周期", QLatin1StringView("calendar")},
    {ReminderType::weekly, QLatin1StringView("weekly"), u"星期", QLatin1StringView("repeat")},
    {ReminderType::countdown, QLatin1StringView("countdown"), u"倒计时",
        QLatin1StringView("timer")},
    {ReminderType::health, QLatin1StringView("health"), u"健康", QLatin1StringView("heart.fill")},
}};

const TypeInfo &infoOf(ReminderType type)
{
    for (const TypeInfo &info : typeInfos) {
        if (info.type == type)
            return info;
    }
    Q_UNREACHABLE();
}

bool fitsInt(qint64 number)
{
    // Guards the narrowing casts to int. A birth year of 3000000000, for example, is refused
    // instead of wrapping.
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

struct Elapsed final {
    int years = 0;
    qint64 days = 0;
};

// Whole years, then the days left over, from `from` to `to`. A year is counted like
// QDate::addYears counts it (29 February plus one year is 28 February). Nothing when `to` lies
// before `from` or the years do not fit.
std::optional<Elapsed> elapsedBetween(QDate from, QDate to)
{
    // Subtracting in 64 bits cannot overflow. A negative difference means `to` lies in an earlier
    // year.
    const qint64 estimate = qint64(to.year()) - from.year();
    if (estimate < 0 || !fitsInt(estimate))
        return std::nullopt;
    // The estimate is at most one year too high (two across year 0, which QDate skips).
    for (int years = int(estimate); years >= 0; --years) {
        // Counting down returns the most whole years whose anniversary is not after `to`. From
        // 2020-03-10 to 2024-03-09: 4 years gives 2024-03-10, which is too late; 3 years gives
        // 2023-03-10, so the result is 3 years and 365 days.
        const QDate anniversary = from.addYears(years);
        if (!anniversary.isValid())
            return std::nullopt;
        if (anniversary <= to)
            return Elapsed {years, anniversary.daysTo(to)};
    }
    // Reached when `to` is earlier than `from` within the same year, since even zero years lands
    // after it.
    return std::nullopt;
}

} // namespace

QString rawValue(ReminderType type)
{
    return infoOf(type).raw;
}

std::optional<ReminderType> reminderTypeFromRawValue(QStringView raw)
{
    for (const TypeInfo &info : typeInfos) {
        // The comparison is exact and case-sensitive.
        if (raw == info.raw)
            return info.type;
    }
    return std::nullopt;
}

QString label(ReminderType type)
{
    return QString::fromUtf16(infoOf(type).label);
}

QString symbolName(ReminderType type)
{
    return infoOf(type).symbol;
}

bool isRecurring(ReminderType type)
{
    return type != ReminderType::todo && type != ReminderType::countdown;
}

namespace ReminderValidation {
bool needsFutureCheck(ReminderType type)
{
    return !isRecurring(type);
}
} // namespace ReminderValidation

namespace {

template <typename T>
void insertIf(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertIf(QJsonObject &object, QLatin1StringView key, const std::optional<QList<qint64>> &list)
{
    if (!list)
        return;
    QJsonArray numbers;
    for (const qint64 number : *list)
        numbers.append(number);
    object.insert(key, numbers);
}

void insertIf(QJsonObject &object, QLatin1StringView key, const std::optional<QStringList> &list)
{
    if (list)
        object.insert(key, QJsonArray::fromStringList(*list));
}

} // namespace

// Each present optional is written, even an empty string or zero, and each absent one adds no key.
QJsonObject ReminderConfig::toJson() const
{
    namespace K = ReminderConfigKeys;
    QJsonObject object;
    insertIf(object, K::date, date);
    insertIf(object, K::targetDate, targetDate);
    insertIf(object, K::isLunar, isLunar);
    insertIf(object, K::month, month);
    insertIf(object, K::day, day);
    insertIf(object, K::lunarMonth, lunarMonth);
    insertIf(object, K::lunarDay, lunarDay);
    insertIf(object, K::birthYear, birthYear);
    insertIf(object, K::anniversaryKind, anniversaryKind);
    insertIf(object, K::months, months);
    insertIf(object, K::days, days);
    insertIf(object, K::mode, mode);
    insertIf(object, K::weekdays, weekdays);
    insertIf(object, K::intervalDays, intervalDays);
    insertIf(object, K::startDate, startDate);
    insertIf(object, K::intervals, intervals);
    return object;
}

json::Decoded<ReminderConfig> ReminderConfig::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return json::failure(QStringLiteral("不是 JSON 对象"));
    return ReminderDecoding::config(json::QtObjectReader(value.toObject()));
}

json::Decoded<Reminder> Reminder::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::requireObject(value);
    if (!object)
        return unexpected(object.error());
    // A missing or non-string _id fails this reminder, and ReminderPage then drops the whole list.
    json::Decoded<QString> id = json::requireString(*object, ReminderKeys::id);
    if (!id)
        return unexpected(id.error());
    return ReminderDecoding::reminder(json::QtObjectReader(*object), std::move(id).value());
}

std::optional<DayKey> Reminder::dueDay() const
{
    // nextDate wins whenever it is set, even when nextFireDate is set too.
    const std::optional<QString> &day = nextDate ? nextDate : nextFireDate;
    return day ? std::optional(DayKey(*day)) : std::nullopt;
}

QString Reminder::anniversaryElapsed() const
{
    const ReminderConfig &c = config;
    // Plain birthdays, lunar dates and dates with a missing part give no text.
    if (type != ReminderType::birthday || !c.anniversaryKind || *c.anniversaryKind == u"birthday"
        || c.isLunar.value_or(false) || !c.birthYear || !c.month || !c.day)
        return {};
    // The range checks come before the int casts. QDate then refuses days that do not exist, such
    // as 31 April.
    if (!fitsInt(*c.birthYear) || *c.month < 1 || *c.month > 12 || *c.day < 1 || *c.day > 31)
        return {};
    const QDate start(int(*c.birthYear), int(*c.month), int(*c.day));
    if (!start.isValid())
        return {};

    const std::optional<Elapsed> elapsed = elapsedBetween(start, Clock::currentDateTime().date());
    if (!elapsed)
        return {};
    // For a start of 2020-03-10, today 2024-03-09 gives 已3年365天, 2024-03-10 gives 已4年, and the
    // start day itself gives nothing.
    if (elapsed->years == 0)
        return elapsed->days < 1 ? QString() : QStringLiteral("已%1天").arg(elapsed->days);
    if (elapsed->days < 1)
        return QStringLiteral("已%1年").arg(elapsed->years);
    return QStringLiteral("已%1年%2天").arg(elapsed->years).arg(elapsed->days);
}

json::Decoded<ReminderPage> ReminderPage::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::requireObject(value);
    if (!object)
        return unexpected(object.error());
    ReminderPage page;
    // Whenever decodeArray fails, list stays empty and its error is dropped, so the page still
    // decodes.
    if (json::Decoded<QList<Reminder>> list
        = json::decodeArray<Reminder>(object->value(QLatin1StringView("list")), Reminder::fromJson))
        page.list = std::move(list).value();
    // An absent or unreadable hasMore reads as false.
    page.hasMore = json::lenientBool(*object, QLatin1StringView("hasMore")).value_or(false);
    return page;
}

} // namespace tokala
