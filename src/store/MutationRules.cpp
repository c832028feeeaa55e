/*
 * Builds the JSON bodies that create and update requests carry for a reminder, and decides whether
 * a delivery channel is blocked for the current user. createData always fills all five fields,
 * while editPatch inserts only the fields that are set. Both pass the schedule config through
 * normalisedConfig. channelBlock returns the message for the first requirement the user does not
 * meet, checked per channel.
 */
#include "store/MutationRules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tokala::MutationRules {
namespace {

QJsonObject advance(qint64 days, const QString &time)
{
    return {{AdvanceKeys::days, days}, {AdvanceKeys::time, time}};
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

} // namespace

QJsonObject normalisedConfig(const QVariantMap &config)
{
    // The config is written as JSON text and parsed again, so the object sent is exactly what that
    // text reads back as; if either step fails, an empty object is sent instead of a partial one.
    const QByteArray written = QJsonDocument(QJsonObject::fromVariantMap(config)).toJson();
    QJsonParseError error {};
    const QJsonDocument readBack = QJsonDocument::fromJson(written, &error);
    if (error.error != QJsonParseError::NoError || !readBack.isObject())
        return {};
    return readBack.object();
}

QJsonObject createData(const ReminderDraft &draft)
{
    return {
        {ReminderKeys::type, rawValue(draft.type)},
        {ReminderKeys::title, draft.title},
        {ReminderKeys::config, normalisedConfig(draft.config)},
        {ReminderKeys::advance, advance(draft.advanceDays, draft.time)},
        {ReminderKeys::notification, QJsonArray::fromStringList(draft.notification)},
    };
}

QJsonObject editPatch(const ReminderChanges &changes)
{
    QJsonObject patch;
    if (changes.title)
        patch.insert(ReminderKeys::title, *changes.title);
    if (changes.config)
        patch.insert(ReminderKeys::config, normalisedConfig(*changes.config));
    // Days and time travel only as a pair: advanceDays = 2 with no time sends no advance key at
    // all.
    if (changes.advanceDays && changes.time)
        patch.insert(ReminderKeys::advance, advance(*changes.advanceDays, *changes.time));
    if (changes.notification)
        patch.insert(ReminderKeys::notification, QJsonArray::fromStringList(*changes.notification));
    return patch;
}

std::optional<QString> channelBlock(
    const QString &channel, const std::optional<UserInfo> &me, bool isMember)
{
    // An unknown profile blocks nothing, so the choice is left open until the profile arrives.
    if (!me)
        return std::nullopt;
    if (channel == u"wechat") {
        if (!me->wechatReady())
            return QStringLiteral("请去微信小程序「嘟卡提醒」开通微信提醒");
    } else if (channel == u"email") {
        if (isBlank(me->email))
            return QStringLiteral("还没填邮箱，请去微信小程序「嘟卡提醒」设置");
    } else if (channel == u"sms" || channel == u"voice") {
        if (!isMember)
            return QStringLiteral("短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员");
        if (isBlank(me->phone))
            return QStringLiteral("还没绑定手机号，请去微信小程序「嘟卡提醒」绑定");
    }
    return std::nullopt;
}

} // namespace tokala::MutationRules
