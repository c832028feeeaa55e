/*
 * Decodes the account-side answers of the service into records. Strict records (DesktopSession,
 * PollResult, Holiday) return an error for the first missing or mistyped key they check. The
 * others read each key leniently and fall back to a default or an empty optional. List pages
 * decode their entries through wholeListOrEmpty. SendLog also derives display values from its raw
 * fields: the failed channels and a Beijing-time send stamp.
 */
#include "service/AccountRecords.h"

#include "service/BJ.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <array>

namespace tokala {
namespace {

// The order must match PollStatus's enumerators, since both conversions use the enum's index:
// pending is 0 and invalid is 4.
constexpr std::array<QLatin1StringView, 5> pollStatusRawValues {
    QLatin1StringView("pending"),
    QLatin1StringView("ok"),
    QLatin1StringView("rejected"),
    QLatin1StringView("expired"),
    QLatin1StringView("invalid"),
};

Unexpected<json::DecodeError> notAnObject()
{
    return json::failure(QStringLiteral("不是 JSON 对象"));
}

// The elements of the array under `key`, or none at all when any of them fails to decode.
template <typename T>
QList<T> wholeListOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    // Any decode error, whatever its cause, is dropped here and becomes an empty list.
    json::Decoded<QList<T>> list = json::decodeArray<T>(object.value(key), T::fromJson);
    return list ? std::move(list).value() : QList<T>();
}

// Characters 6 to 16 of `text`, counted in code points so that no surrogate pair is split.
QString roughTimeOfSending(const QString &text)
{
    // toUcs4 gives one entry per code point. For "yyyy-MM-ddTHH:mm:ss", positions 5 to 15 keep
    // "MM-ddTHH:mm". mid returns what is left on shorter text and nothing below six code points.
    const QList<uint> codePoints = text.toUcs4();
    const QList<uint> kept = codePoints.mid(5, 11);
    // The list's uint buffer is handed over as char32_t code points.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

} // namespace

json::Decoded<DesktopSession> DesktopSession::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    // Keys are checked in order, so the error names the first bad one.
    json::Decoded<QString> ticket = json::requireString(object, QLatin1StringView("ticket"));
    if (!ticket)
        return unexpected(ticket.error());
    json::Decoded<QString> pollSecret
        = json::requireString(object, QLatin1StringView("poll_secret"));
    if (!pollSecret)
        return unexpected(pollSecret.error());
    const json::Decoded<qint64> expiresIn
        = json::requireInteger(object, QLatin1StringView("expires_in"));
    if (!expiresIn)
        return unexpected(expiresIn.error());
    json::Decoded<QString> qrcode = json::requireString(object, QLatin1StringView("qrcode"));
    if (!qrcode)
        return unexpected(qrcode.error());
    return DesktopSession {std::move(ticket).value(), std::move(pollSecret).value(), *expiresIn,
        std::move(qrcode).value()};
}

QString rawValue(PollStatus status)
{
    // std::array::at throws std::out_of_range for a value outside the five cases.
    return pollStatusRawValues.at(std::size_t(status));
}

std::optional<PollStatus> pollStatusFromRawValue(QStringView raw)
{
    // A linear scan; the matching index becomes the enum, e.g. "expired" at index 3 gives
    // PollStatus::expired.
    for (std::size_t i = 0; i < pollStatusRawValues.size(); ++i) {
        if (raw == pollStatusRawValues.at(i))
            return PollStatus(i);
    }
    return std::nullopt;
}

json::Decoded<PollResult> PollResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    const QLatin1StringView statusKey("status");
    const json::Decoded<QString> raw = json::requireString(object, statusKey);
    if (!raw)
        return unexpected(raw.error());
    const std::optional<PollStatus> status = pollStatusFromRawValue(*raw);
    // An unknown state string fails the whole decode and names the status key.
    if (!status)
        return unexpected(json::DecodeError {statusKey, QStringLiteral("不是已知的登录状态")});
    json::Decoded<std::optional<QString>> token
        = json::optionalString(object, QLatin1StringView("token"));
    if (!token)
        return unexpected(token.error());
    json::Decoded<std::optional<QString>> deviceId
        = json::optionalString(object, QLatin1StringView("device_id"));
    if (!deviceId)
        return unexpected(deviceId.error());
    return PollResult {*status, std::move(token).value(), std::move(deviceId).value()};
}

json::Decoded<UserInfo> UserInfo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    UserInfo info;
    // Every field is read leniently, so an object always decodes.
    info.registerTime = json::lenientString(object, QLatin1StringView("register_time"));
    info.mpOpenid = json::lenientString(object, QLatin1StringView("mp_openid"));
    info.mpFollowStatus = json::lenientString(object, QLatin1StringView("mp_follow_status"));
    info.email = json::lenientString(object, QLatin1StringView("email"));
    info.phone = json::lenientString(object, QLatin1StringView("phone"));
    return info;
}

bool UserInfo::wechatReady() const
{
    // A present but empty openid counts as not ready; the follow status must be exactly
    // "following".
    return mpOpenid && !mpOpenid->isEmpty() && mpFollowStatus == u"following";
}

json::Decoded<Growth> Growth::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    Growth growth;
    growth.levelName
        = json::lenientString(object, QLatin1StringView("level_name")).value_or(QString());
    growth.quota = json::lenientInteger(object, QLatin1StringView("quota")).value_or(0);
    return growth;
}

json::Decoded<MembershipStatus> MembershipStatus::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    MembershipStatus status;
    // A growth that is not an object, or fails to decode, is dropped and the status still decodes.
    if (json::Decoded<Growth> growth = Growth::fromJson(object.value(QLatin1StringView("growth"))))
        status.growth = std::move(growth).value();
    status.isMember = json::lenientBool(object, QLatin1StringView("is_member")).value_or(false);
    return status;
}

json::Decoded<CheckinInfo> CheckinInfo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    CheckinInfo info;
    // Each missing or mistyped number becomes 0, and a missing flag becomes false.
    info.points = json::lenientInteger(object, QLatin1StringView("points")).value_or(0);
    info.streak = json::lenientInteger(object, QLatin1StringView("streak")).value_or(0);
    info.checkedToday
        = json::lenientBool(object, QLatin1StringView("checked_today")).value_or(false);
    info.todayMin = json::lenientInteger(object, QLatin1StringView("today_min")).value_or(0);
    info.todayMax = json::lenientInteger(object, QLatin1StringView("today_max")).value_or(0);
    return info;
}

json::Decoded<ReminderStats> ReminderStats::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    ReminderStats stats;
    stats.total = json::lenientInteger(object, QLatin1StringView("total")).value_or(0);
    stats.active = json::lenientInteger(object, QLatin1StringView("active")).value_or(0);
    stats.completed = json::lenientInteger(object, QLatin1StringView("completed")).value_or(0);
    return stats;
}

json::Decoded<Holiday> Holiday::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    json::Decoded<QString> date = json::requireString(object, QLatin1StringView("date"));
    if (!date)
        return unexpected(date.error());
    json::Decoded<QString> name = json::requireString(object, QLatin1StringView("name"));
    if (!name)
        return unexpected(name.error());
    json::Decoded<QString> type = json::requireString(object, QLatin1StringView("type"));
    if (!type)
        return unexpected(type.error());
    return Holiday {std::move(date).value(), std::move(name).value(), std::move(type).value()};
}

QString Holiday::identity() const
{
    return type + u':' + name + u':' + date;
}

json::Decoded<HolidayList> HolidayList::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    // One bad holiday empties the whole list, yet the answer itself still decodes.
    return HolidayList {wholeListOrEmpty<Holiday>(value.toObject(), QLatin1StringView("list"))};
}

json::Decoded<ChannelResult> ChannelResult::fromJson(const QJsonValue &value)
{
    if (value.isBool())
        return ChannelResult {value.toBool()};
    if (value.isObject())
        return ChannelResult {json::lenientBool(value.toObject(), QLatin1StringView("success"))};
    return ChannelResult {};
}

json::Decoded<SendLog> SendLog::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    SendLog log;
    std::optional<QString> id = json::lenientString(object, QLatin1StringView("_id"));
    // The random UUID keeps entries apart, but it differs on each decode of the same log.
    log.id = id ? std::move(*id) : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Without a string title, the default title set in the header stays.
    if (std::optional<QString> title
        = json::lenientString(object, QLatin1StringView("reminder_title")))
        log.title = std::move(*title);
    log.channels
        = json::lenientStringArray(object, QLatin1StringView("channels")).value_or(QStringList());
    log.sentAt = json::lenientString(object, QLatin1StringView("sent_at")).value_or(QString());

    const QJsonValue results = object.value(QLatin1StringView("results"));
    if (results.isObject()) {
        const QJsonObject channels = results.toObject();
        for (auto it = channels.begin(); it != channels.end(); ++it) {
            // The result is dereferenced without a check because ChannelResult::fromJson always
            // returns a value; channels with no outcome are skipped.
            if (const std::optional<bool> success = ChannelResult::fromJson(it.value())->success)
                log.results.insert(it.key(), *success);
        }
    }

    const QJsonValue allSuccess = object.value(QLatin1StringView("all_success"));
    // all_success accepts a boolean or an integer, and any nonzero number counts as true, e.g. 1
    // gives true and 0 gives false. Other types leave it empty.
    if (allSuccess.isBool())
        log.allSuccess = allSuccess.toBool();
    else if (const std::optional<qint64> number = json::asInteger(allSuccess))
        log.allSuccess = *number != 0;
    return log;
}

QStringList SendLog::failedChannels() const
{
    QStringList failed;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        // Only channels with an explicit false are listed.
        if (!it.value())
            failed.append(it.key());
    }
    return failed; // QMap keeps its keys in ascending order
}

QString SendLog::sentAtBeijing() const
{
    // When sentAt does not parse as a service instant, the rough slice of the raw text is shown
    // instead.
    const std::optional<QDateTime> moment = BJ::serviceInstant(sentAt);
    if (!moment)
        return roughTimeOfSending(sentAt);
    // The instant is converted to the Beijing zone before formatting.
    return moment->toTimeZone(BJ::timeZone()).toString(QStringLiteral("MM-dd HH:mm"));
}

json::Decoded<SendLogPage> SendLogPage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    return SendLogPage {wholeListOrEmpty<SendLog>(value.toObject(), QLatin1StringView("list"))};
}

} // namespace tokala
