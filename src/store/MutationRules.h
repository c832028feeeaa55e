#pragma once

#include "service/AccountRecords.h"
#include "service/ReminderRecords.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What the store sends when the user creates or changes a reminder, and which delivery channels
// this user may choose. Pure functions, so that the rules can be checked row by row.
namespace tokala {

// A new reminder as the form describes it.
struct ReminderDraft final {
    QString title;
    ReminderType type = ReminderType::todo;
    QVariantMap config; // the kind's schedule keys
    qint64 advanceDays = 0;
    QString time = QStringLiteral("09:00"); // "HH:mm", Beijing
    QStringList notification {QStringLiteral("wechat")};
};

// The changes made to an existing reminder; only what is set is sent.
struct ReminderChanges final {
    std::optional<QString> title; // sent as typed, not trimmed
    std::optional<QVariantMap> config;
    std::optional<qint64> advanceDays; // sent only together with `time`
    std::optional<QString> time;
    std::optional<QStringList> notification;
};

namespace MutationRules {

// The configuration as a plain JSON object: written out as JSON and read back, an empty object
// when either step fails.
[[nodiscard]] QJsonObject normalisedConfig(const QVariantMap &config);

// The `data` of a create request: type, title (trimmed by the caller), config, advance and
// notification.
[[nodiscard]] QJsonObject createData(const ReminderDraft &draft);

// The `data` of an update request: only the changes given; `advance` only when both its days
// and its time are given. Empty when there is nothing to send.
[[nodiscard]] QJsonObject editPatch(const ReminderChanges &changes);

// Why `channel` ("wechat", "email", "sms", "voice") cannot be chosen by this user; nothing when
// it can, or when the profile is not known yet.
[[nodiscard]] std::optional<QString> channelBlock(
    const QString &channel, const std::optional<UserInfo> &me, bool isMember);

} // namespace MutationRules
} // namespace tokala
