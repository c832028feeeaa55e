#pragma once

#include "util/JsonDecode.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tokala {

// A QR-code login session opened by this computer. Every key is required.
struct DesktopSession final {
    QString ticket;
    QString pollSecret;
    qint64 expiresIn = 0; // seconds
    QString qrcode;

    [[nodiscard]] static json::Decoded<DesktopSession> fromJson(const QJsonValue &value);

    bool operator==(const DesktopSession &) const = default;
};

// The state of a login session; its wire form is the raw string of the case.
enum class PollStatus { pending, ok, rejected, expired, invalid };

[[nodiscard]] QString rawValue(PollStatus status);
// Nothing for a string that is not one of the five raw values.
[[nodiscard]] std::optional<PollStatus> pollStatusFromRawValue(QStringView raw);

// The answer to polling a login session. `status` is required and must be a known state.
struct PollResult final {
    PollStatus status = PollStatus::pending;
    std::optional<QString> token;
    std::optional<QString> deviceId;

    [[nodiscard]] static json::Decoded<PollResult> fromJson(const QJsonValue &value);

    bool operator==(const PollResult &) const = default;
};

// The signed-in user's profile; a field is absent whenever its key does not hold a string.
struct UserInfo final {
    std::optional<QString> registerTime;
    std::optional<QString> mpOpenid;
    std::optional<QString> mpFollowStatus;
    std::optional<QString> email;
    std::optional<QString> phone;

    [[nodiscard]] static json::Decoded<UserInfo> fromJson(const QJsonValue &value);

    // WeChat delivery needs the user's mini-program id and a follow of the official account.
    [[nodiscard]] bool wechatReady() const;

    bool operator==(const UserInfo &) const = default;
};

// The user's level and the quota it gives.
struct Growth final {
    QString levelName;
    qint64 quota = 0;

    [[nodiscard]] static json::Decoded<Growth> fromJson(const QJsonValue &value);

    bool operator==(const Growth &) const = default;
};

struct MembershipStatus final {
    std::optional<Growth> growth; // absent unless `growth` holds an object
    bool isMember = false;

    [[nodiscard]] static json::Decoded<MembershipStatus> fromJson(const QJsonValue &value);

    bool operator==(const MembershipStatus &) const = default;
};

// The daily check-in state.
struct CheckinInfo final {
    qint64 points = 0; // points balance
    qint64 streak = 0; // consecutive check-in days
    bool checkedToday = false;
    qint64 todayMin = 0; // least points a check-in today gives
    qint64 todayMax = 0; // most points a check-in today gives

    [[nodiscard]] static json::Decoded<CheckinInfo> fromJson(const QJsonValue &value);

    bool operator==(const CheckinInfo &) const = default;
};

// Counts of the user's reminders.
struct ReminderStats final {
    qint64 total = 0;
    qint64 active = 0;
    qint64 completed = 0;

    [[nodiscard]] static json::Decoded<ReminderStats> fromJson(const QJsonValue &value);

    bool operator==(const ReminderStats &) const = default;
};

// One day of the public holiday calendar. Every key is required.
struct Holiday final {
    QString date; // "yyyy-MM-dd"
    QString name;
    QString type;

    [[nodiscard]] static json::Decoded<Holiday> fromJson(const QJsonValue &value);

    // "type:name:date", which tells entries of a list apart.
    [[nodiscard]] QString identity() const;

    bool operator==(const Holiday &) const = default;
};

// The holiday calendar; empty as soon as one entry fails to decode.
struct HolidayList final {
    QList<Holiday> list;

    [[nodiscard]] static json::Decoded<HolidayList> fromJson(const QJsonValue &value);

    bool operator==(const HolidayList &) const = default;
};

// The outcome of one delivery channel, sent either as a bare boolean or as an object with a
// boolean `success`. Any other shape carries no outcome; decoding never fails.
struct ChannelResult final {
    std::optional<bool> success;

    [[nodiscard]] static json::Decoded<ChannelResult> fromJson(const QJsonValue &value);

    bool operator==(const ChannelResult &) const = default;
};

// One delivery of a reminder by the service.
struct SendLog final {
    QString id; // a fresh random UUID when `_id` is missing
    QString title = QStringLiteral("已删除的提醒"); // the reminder may be gone by now
    QStringList channels; // "wechat", "email", "sms", "voice"
    QString sentAt;
    QMap<QString, bool> results; // channel → delivered; channels without an outcome left out
    std::optional<bool> allSuccess;

    [[nodiscard]] static json::Decoded<SendLog> fromJson(const QJsonValue &value);

    // The channels whose delivery failed, in ascending order.
    [[nodiscard]] QStringList failedChannels() const;
    // `sentAt` for display: "MM-dd HH:mm" in Beijing time.
    [[nodiscard]] QString sentAtBeijing() const;

    bool operator==(const SendLog &) const = default;
};

// A page of the delivery log; empty as soon as one entry fails to decode.
struct SendLogPage final {
    QList<SendLog> list;

    [[nodiscard]] static json::Decoded<SendLogPage> fromJson(const QJsonValue &value);

    bool operator==(const SendLogPage &) const = default;
};

} // namespace tokala
