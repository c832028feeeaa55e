/*
 * Converts an OfflineSnapshot to and from the JSON kept under the offline file's "data" key.
 * Writing uses one toJson overload per record type and the service's own field names, leaving out
 * fields that are not set. Reading decodes each list and record through that type's fromJson,
 * stops at the first failure, and prefixes the error with the key it came from. Membership is
 * written as a single object with is_member and an optional growth. It is read back through
 * MembershipStatus into growth and isMember.
 */
#include "store/OfflineSnapshot.h"

#include <QJsonArray>

namespace tokala {
namespace {

namespace Keys {
const QString savedAt = QStringLiteral("savedAt");
// The snapshot's items list is stored under "reminders".
const QString items = QStringLiteral("reminders");
const QString completed = QStringLiteral("completed");
const QString stats = QStringLiteral("stats");
const QString holidays = QStringLiteral("holidays");
const QString me = QStringLiteral("me");
const QString membership = QStringLiteral("membership");
const QString logs = QStringLiteral("logs");
const QString checkin = QStringLiteral("checkin");
} // namespace Keys

// ---- writing, in the service's shape -----------------------------------------------------------

template <typename T>
void insertIf(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, *value);
}

// The advance object nests time and days under the same keys that createData sends.
QJsonValue toJson(const Reminder &reminder)
{
    QJsonObject object {
        {ReminderKeys::id, reminder.id},
        {ReminderKeys::title, reminder.title},
        {ReminderKeys::status, reminder.status},
        {ReminderKeys::advance,
            QJsonObject {
                {AdvanceKeys::time, reminder.time}, {AdvanceKeys::days, reminder.advanceDays}}},
        {ReminderKeys::notification, QJsonArray::fromStringList(reminder.notification)},
        {ReminderKeys::config, reminder.config.toJson()},
    };
    // type, nextFireDate and nextDate are written only when set, leaving them absent rather than
    // null.
    if (reminder.type)
        object.insert(ReminderKeys::type, rawValue(*reminder.type));
    insertIf(object, ReminderKeys::nextFireDate, reminder.nextFireDate);
    insertIf(object, ReminderKeys::nextDate, reminder.nextDate);
    return object;
}

QJsonValue toJson(const Holiday &holiday)
{
    return QJsonObject {{QStringLiteral("date"), holiday.date},
        {QStringLiteral("name"), holiday.name}, {QStringLiteral("type"), holiday.type}};
}

QJsonValue toJson(const SendLog &log)
{
    // The results map is copied entry by entry into a JSON object keyed by the map's keys.
    QJsonObject results;
    for (auto it = log.results.cbegin(); it != log.results.cend(); ++it)
        results.insert(it.key(), it.value());
    QJsonObject object {
        {QStringLiteral("_id"), log.id},
        {QStringLiteral("reminder_title"), log.title},
        {QStringLiteral("channels"), QJsonArray::fromStringList(log.channels)},
        {QStringLiteral("sent_at"), log.sentAt},
        {QStringLiteral("results"), results},
    };
    // An unknown all_success is left out rather than written as false.
    insertIf(object, QLatin1StringView("all_success"), log.allSuccess);
    return object;
}

QJsonValue toJson(const ReminderStats &stats)
{
    return QJsonObject {{QStringLiteral("total"), stats.total},
        {QStringLiteral("active"), stats.active}, {QStringLiteral("completed"), stats.completed}};
}

// Every profile field is optional, so a profile with nothing known writes an empty object.
QJsonValue toJson(const UserInfo &me)
{
    QJsonObject object;
    insertIf(object, QLatin1StringView("register_time"), me.registerTime);
    insertIf(object, QLatin1StringView("mp_openid"), me.mpOpenid);
    insertIf(object, QLatin1StringView("mp_follow_status"), me.mpFollowStatus);
    insertIf(object, QLatin1StringView("email"), me.email);
    insertIf(object, QLatin1StringView("phone"), me.phone);
    return object;
}

QJsonValue toJson(const CheckinInfo &checkin)
{
    return QJsonObject {{QStringLiteral("points"), checkin.points},
        {QStringLiteral("streak"), checkin.streak},
        {QStringLiteral("checked_today"), checkin.checkedToday},
        {QStringLiteral("today_min"), checkin.todayMin},
        {QStringLiteral("today_max"), checkin.todayMax}};
}

// is_member is always written; growth is added only when known.
QJsonValue membershipJson(const std::optional<Growth> &growth, bool isMember)
{
    QJsonObject object {{QStringLiteral("is_member"), isMember}};
    if (growth) {
        object.insert(QStringLiteral("growth"),
            QJsonObject {{QStringLiteral("level_name"), growth->levelName},
                {QStringLiteral("quota"), growth->quota}});
    }
    return object;
}

template <typename T>
QJsonArray arrayOf(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(toJson(record));
    return array;
}

template <typename T>
void insertRecord(QJsonObject &object, const QString &key, const std::optional<T> &record)
{
    if (record)
        object.insert(key, toJson(*record));
}

// ---- reading, through the records' decoders ----------------------------------------------------

template <typename T>
json::Decoded<QList<T>> listAt(const QJsonObject &object, const QString &key)
{
    // A failed list decode is wrapped with its key, so the error names which list broke.
    json::Decoded<QList<T>> list = json::decodeArray<T>(object.value(key), &T::fromJson);
    if (!list)
        return json::failureAt(key, list.error());
    return list;
}

// Absent or null reads as nothing; anything else must decode.
template <typename T>
json::Decoded<std::optional<T>> recordAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Absence and null both read as nothing, matching toJson, which leaves out stats, me and
    // checkin when they are unset.
    if (value.isUndefined() || value.isNull())
        return std::optional<T>();
    json::Decoded<T> record = T::fromJson(value);
    if (!record)
        return json::failureAt(key, record.error());
    return std::optional<T>(std::move(record).value());
}

json::Decoded<QDateTime> instantAt(const QJsonObject &object, const QString &key)
{
    // savedAt must be ISO 8601 text that includes milliseconds; anything else, including a missing
    // key, fails as "not a time". The result is converted to UTC, the zone toJson writes in.
    const QDateTime moment = QDateTime::fromString(object.value(key).toString(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return json::failureAt(key, json::DecodeError {{}, QStringLiteral("不是时间")});
    return moment.toUTC();
}

// Moves a decoded value into `field`, or keeps the error; false on failure, to stop the chain.
template <typename T>
bool take(json::Decoded<T> decoded, T &field, std::optional<json::DecodeError> &error)
{
    // On failure the field is left untouched and the error is stored for readInto to return.
    if (!decoded) {
        error = decoded.error();
        return false;
    }
    field = std::move(decoded).value();
    return true;
}

// Reads the lists and records of `object` into `snapshot`; the first failure stops it.
std::optional<json::DecodeError> readInto(OfflineSnapshot &snapshot, const QJsonObject &object)
{
    std::optional<json::DecodeError> error;
    std::optional<MembershipStatus> membership;
    // The && chain stops at the first take that fails, so later keys are not read and `error`
    // holds only that first failure. Fields filled before it remain in the snapshot, but fromJson
    // discards the snapshot.
    const bool read = take(instantAt(object, Keys::savedAt), snapshot.savedAt, error)
        && take(listAt<Reminder>(object, Keys::items), snapshot.items, error)
        && take(listAt<Reminder>(object, Keys::completed), snapshot.completed, error)
        && take(listAt<Holiday>(object, Keys::holidays), snapshot.holidays, error)
        && take(listAt<SendLog>(object, Keys::logs), snapshot.logs, error)
        && take(recordAt<ReminderStats>(object, Keys::stats), snapshot.stats, error)
        && take(recordAt<UserInfo>(object, Keys::me), snapshot.me, error)
        && take(recordAt<CheckinInfo>(object, Keys::checkin), snapshot.checkin, error)
        && take(recordAt<MembershipStatus>(object, Keys::membership), membership, error);
    // Without a membership object, growth and isMember keep the defaults of a fresh
    // OfflineSnapshot.
    if (read && membership) {
        snapshot.growth = membership->growth;
        snapshot.isMember = membership->isMember;
    }
    return error;
}

} // namespace

QJsonObject OfflineSnapshot::toJson() const
{
    // The four lists are written even when empty, and membership is always written. Only stats, me
    // and checkin can be absent.
    QJsonObject object {
        {Keys::savedAt, savedAt.toUTC().toString(Qt::ISODateWithMs)},
        {Keys::items, arrayOf(items)},
        {Keys::completed, arrayOf(completed)},
        {Keys::holidays, arrayOf(holidays)},
        {Keys::logs, arrayOf(logs)},
        {Keys::membership, membershipJson(growth, isMember)},
    };
    insertRecord(object, Keys::stats, stats);
    insertRecord(object, Keys::me, me);
    insertRecord(object, Keys::checkin, checkin);
    return object;
}

json::Decoded<OfflineSnapshot> OfflineSnapshot::fromJson(const QJsonValue &value)
{
    // Data that is not a JSON object fails here, before any key is read.
    json::Decoded<QJsonObject> object = json::requireObject(value);
    if (!object)
        return unexpected(object.error());
    OfflineSnapshot snapshot;
    // Any error from readInto is returned as the failure, and the partly filled snapshot is
    // dropped.
    if (const std::optional<json::DecodeError> error = readInto(snapshot, *object))
        return unexpected(*error);
    return snapshot;
}

} // namespace tokala
