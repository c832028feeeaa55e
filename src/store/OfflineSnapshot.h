#pragma once

#include "service/AccountRecords.h"
#include "service/ReminderRecords.h"
#include "util/JsonDecode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace tokala {

// The signed-in user's data as the last successful refresh left it, kept for starts without the
// service. Each record is written in the shape the service sends it and read back through the
// records' own decoders, so a damaged copy is refused by the rules that refuse a bad answer.
struct OfflineSnapshot final {
    QDateTime savedAt; // UTC: when the refresh that brought this data ended
    QList<Reminder> items;
    QList<Reminder> completed;
    std::optional<ReminderStats> stats;
    QList<Holiday> holidays;
    std::optional<UserInfo> me;
    std::optional<Growth> growth;
    bool isMember = false;
    QList<SendLog> logs;
    std::optional<CheckinInfo> checkin;

    [[nodiscard]] QJsonObject toJson() const;
    // Stricter than an answer where a list is concerned: one element that does not decode fails
    // the whole snapshot, and every top-level key must hold its JSON type.
    [[nodiscard]] static json::Decoded<OfflineSnapshot> fromJson(const QJsonValue &value);

    bool operator==(const OfflineSnapshot &) const = default;
};

} // namespace tokala
