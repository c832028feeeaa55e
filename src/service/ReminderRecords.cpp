#include "service/ReminderRecords.h"

#include "util/Clock.h"

#include <QDate>

#include <limits>

namespace tokala {
namespace {

struct TypeInfo final {
    ReminderType type;
    QLatin1StringView raw;
    const char16_t *label;
};

constexpr std::array<TypeInfo, 6> typeInfos {{
    {ReminderType::todo, QLatin1StringView("todo"), u"待办"},
    {ReminderType::birthday, QLatin1StringView("birthday"), u"纪念日"},
    {ReminderType::annual, QLatin1StringView("annual"), u"周期"},
    {ReminderType::weekly, QLatin1StringView("weekly"), u"星期"},
    {ReminderType::countdown, QLatin1StringView("countdown"), u"倒计时"},
    {ReminderType::health, QLatin1StringView("health"), u"健康"},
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
    const qint64 estimate = qint64(to.year()) - from.year();
    if (estimate < 0 || !fitsInt(estimate))
        return std::nullopt;
    // The estimate is at most one year too high (two across year 0, which QDate skips).
    for (int years = int(estimate); years >= 0; --years) {
        const QDate anniversary = from.addYears(years);
        if (!anniversary.isValid())
            return std::nullopt;
        if (anniversary <= to)
            return Elapsed {years, anniversary.daysTo(to)};
    }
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
        if (raw == info.raw)
            return info.type;
    }
    return std::nullopt;
}

QString label(ReminderType type)
{
    return QString::fromUtf16(infoOf(type).label);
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

json::Decoded<ReminderConfig> ReminderConfig::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return json::failure(QStringLiteral("不是 JSON 对象"));
    const QJsonObject object = value.toObject();
    namespace Keys = ReminderConfigKeys;
    ReminderConfig config;
    config.date = json::lenientString(object, Keys::date);
    config.targetDate = json::lenientString(object, Keys::targetDate);
    config.isLunar = json::lenientBool(object, Keys::isLunar);
    config.month = json::lenientInteger(object, Keys::month);
    config.day = json::lenientInteger(object, Keys::day);
    config.lunarMonth = json::lenientInteger(object, Keys::lunarMonth);
    config.lunarDay = json::lenientInteger(object, Keys::lunarDay);
    config.birthYear = json::lenientInteger(object, Keys::birthYear);
    config.anniversaryKind = json::lenientString(object, Keys::anniversaryKind);
    config.months = json::lenientIntegerArray(object, Keys::months);
    config.days = json::lenientIntegerArray(object, Keys::days);
    config.mode = json::lenientString(object, Keys::mode);
    config.weekdays = json::lenientIntegerArray(object, Keys::weekdays);
    config.intervalDays = json::lenientInteger(object, Keys::intervalDays);
    config.startDate = json::lenientString(object, Keys::startDate);
    config.intervals = json::lenientStringArray(object, Keys::intervals);
    return config;
}

json::Decoded<Reminder> Reminder::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::requireObject(value);
    if (!object)
        return unexpected(object.error());
    json::Decoded<QString> id = json::requireString(*object, ReminderKeys::id);
    if (!id)
        return unexpected(id.error());

    Reminder reminder;
    reminder.id = std::move(id).value();
    if (std::optional<QString> title = json::lenientString(*object, ReminderKeys::title))
        reminder.title = std::move(*title);
    if (const std::optional<QString> type = json::lenientString(*object, ReminderKeys::type))
        reminder.type = reminderTypeFromRawValue(*type);
    if (std::optional<QString> status = json::lenientString(*object, ReminderKeys::status))
        reminder.status = std::move(*status);
    reminder.nextFireDate = json::lenientString(*object, ReminderKeys::nextFireDate);
    reminder.nextDate = json::lenientString(*object, ReminderKeys::nextDate);

    const QJsonValue advance = object->value(ReminderKeys::advance);
    if (advance.isObject()) {
        const QJsonObject advanceObject = advance.toObject();
        if (std::optional<QString> time = json::lenientString(advanceObject, AdvanceKeys::time))
            reminder.time = std::move(*time);
        reminder.advanceDays = json::lenientInteger(advanceObject, AdvanceKeys::days).value_or(0);
    }

    if (std::optional<QStringList> channels
        = json::lenientStringArray(*object, ReminderKeys::notification))
        reminder.notification = std::move(*channels);
    if (json::Decoded<ReminderConfig> config
        = ReminderConfig::fromJson(object->value(ReminderKeys::config)))
        reminder.config = std::move(config).value();
    return reminder;
}

std::optional<QString> Reminder::dueDay() const
{
    return nextDate ? nextDate : nextFireDate;
}

QString Reminder::anniversaryElapsed() const
{
    const ReminderConfig &c = config;
    if (type != ReminderType::birthday || !c.anniversaryKind || *c.anniversaryKind == u"birthday"
        || c.isLunar.value_or(false) || !c.birthYear || !c.month || !c.day)
        return {};
    if (!fitsInt(*c.birthYear) || *c.month < 1 || *c.month > 12 || *c.day < 1 || *c.day > 31)
        return {};
    const QDate start(int(*c.birthYear), int(*c.month), int(*c.day));
    if (!start.isValid())
        return {};

    const std::optional<Elapsed> elapsed = elapsedBetween(start, Clock::currentDateTime().date());
    if (!elapsed)
        return {};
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
    if (json::Decoded<QList<Reminder>> list
        = json::decodeArray<Reminder>(object->value(QLatin1StringView("list")), Reminder::fromJson))
        page.list = std::move(list).value();
    page.hasMore = json::lenientBool(*object, QLatin1StringView("hasMore")).value_or(false);
    return page;
}

} // namespace tokala
