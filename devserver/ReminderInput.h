#pragma once

#include "Outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tokala::devserver {

// The six reminder kinds and the delivery channels, by their wire names.
namespace kinds {
[[nodiscard]] const QStringList &all();
[[nodiscard]] bool isRecurring(const QString &type);
} // namespace kinds

namespace channels {
[[nodiscard]] const QStringList &all();
} // namespace channels

// A new reminder, checked and cleaned.
struct ReminderDraft final {
    QString title;
    bool titleSanitized = false;
    QString type;
    QJsonObject config; // only the keys meaningful for the kind
    qint64 advanceDays = 0;
    QString time = QStringLiteral("09:00");
    QStringList notification {QStringLiteral("wechat")};
};

// The fields an update changes; absent ones stay as they are.
struct ReminderPatch final {
    std::optional<QString> title;
    bool titleSanitized = false;
    std::optional<QJsonObject> config;
    std::optional<qint64> advanceDays;
    std::optional<QString> time;
    std::optional<QStringList> notification;
    std::optional<QString> status; // "active" or "completed"
};

// Checking what clients send for reminders. Every message is Chinese and names what is wrong.
namespace reminderInput {

// The `data` of a create request.
[[nodiscard]] Outcome<ReminderDraft> draft(const QJsonValue &data);
// The `data` of an update request, for a reminder of kind `type`.
[[nodiscard]] Outcome<ReminderPatch> patch(const QJsonValue &data, const QString &type);
// A schedule configuration for `type`, reduced to the keys that kind uses.
[[nodiscard]] Outcome<QJsonObject> config(const QString &type, const QJsonObject &config);
// A title, cleaned; empty after cleaning is a failure.
[[nodiscard]] Outcome<std::pair<QString, bool>> title(const QString &raw);
// A list of channel names without repeats.
[[nodiscard]] Outcome<QStringList> notification(const QJsonValue &value);

} // namespace reminderInput

} // namespace tokala::devserver
