#pragma once

#include "service/APIEnvelope.h"
#include "service/DayKey.h"
#include "util/JsonDecode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tokala {

// The kind of a reminder. Its wire form is the raw string of the case.
enum class ReminderType { todo, birthday, annual, weekly, countdown, health };

// Every kind, in the order in which they are offered to the user.
inline constexpr std::array<ReminderType, 6> allReminderTypes {
    ReminderType::todo,
    ReminderType::birthday,
    ReminderType::annual,
    ReminderType::weekly,
    ReminderType::countdown,
    ReminderType::health,
};

[[nodiscard]] QString rawValue(ReminderType type);
// Nothing for a string that is not one of the six raw values.
[[nodiscard]] std::optional<ReminderType> reminderTypeFromRawValue(QStringView raw);
// The text shown for the kind: 待办, 纪念日, 周期, 星期, 倒计时, 健康.
[[nodiscard]] QString label(ReminderType type);
// The name of the symbol icon that stands for the kind ("checklist", "gift.fill", …).
[[nodiscard]] QString symbolName(ReminderType type);
// Every kind except the one-shot ones (todo, countdown) repeats.
[[nodiscard]] bool isRecurring(ReminderType type);

namespace ReminderValidation {
// The one-shot kinds, whose day and time must still lie ahead when the user saves.
[[nodiscard]] bool needsFutureCheck(ReminderType type);
} // namespace ReminderValidation

// JSON keys of a reminder, also used by the code that builds requests.
namespace ReminderKeys {
inline constexpr QLatin1StringView id {"_id"};
inline constexpr QLatin1StringView title {"title"};
inline constexpr QLatin1StringView type {"type"};
inline constexpr QLatin1StringView status {"status"};
inline constexpr QLatin1StringView nextFireDate {"next_fire_date"};
inline constexpr QLatin1StringView nextDate {"next_date"};
inline constexpr QLatin1StringView advance {"advance"};
inline constexpr QLatin1StringView notification {"notification"};
inline constexpr QLatin1StringView config {"config"};
} // namespace ReminderKeys

// Keys inside a reminder's `advance` object.
namespace AdvanceKeys {
inline constexpr QLatin1StringView time {"time"};
inline constexpr QLatin1StringView days {"days"};
} // namespace AdvanceKeys

namespace ReminderConfigKeys {
inline constexpr QLatin1StringView date {"date"};
inline constexpr QLatin1StringView targetDate {"target_date"};
inline constexpr QLatin1StringView isLunar {"is_lunar"};
inline constexpr QLatin1StringView month {"month"};
inline constexpr QLatin1StringView day {"day"};
inline constexpr QLatin1StringView lunarMonth {"lunar_month"};
inline constexpr QLatin1StringView lunarDay {"lunar_day"};
inline constexpr QLatin1StringView birthYear {"birth_year"};
inline constexpr QLatin1StringView anniversaryKind {"anniversary_kind"};
inline constexpr QLatin1StringView months {"months"};
inline constexpr QLatin1StringView days {"days"};
inline constexpr QLatin1StringView mode {"mode"};
inline constexpr QLatin1StringView weekdays {"weekdays"};
inline constexpr QLatin1StringView intervalDays {"interval_days"};
inline constexpr QLatin1StringView startDate {"start_date"};
inline constexpr QLatin1StringView intervals {"intervals"};
} // namespace ReminderConfigKeys

// The schedule the user chose. Which fields mean something depends on the kind; each one is read
// on its own and is absent when missing or of another JSON type (arrays only as a whole).
struct ReminderConfig final {
    std::optional<QString> date; // todo: the one day
    std::optional<QString> targetDate; // countdown: the day counted down to
    std::optional<bool> isLunar; // birthday
    std::optional<qint64> month; // birthday, solar: 1–12
    std::optional<qint64> day; // birthday, solar: 1–31
    std::optional<qint64> lunarMonth; // birthday, lunar
    std::optional<qint64> lunarDay; // birthday, lunar
    std::optional<qint64> birthYear; // birthday
    // Absent or "birthday" for a birthday; any other value marks an anniversary.
    std::optional<QString> anniversaryKind;
    std::optional<QList<qint64>> months; // annual, ascending
    std::optional<QList<qint64>> days; // annual, ascending
    // weekly: "all", "workday", "custom" (with weekdays) or "interval" (interval_days, start_date)
    std::optional<QString> mode;
    std::optional<QList<qint64>> weekdays; // 0 = Sunday … 6 = Saturday
    std::optional<qint64> intervalDays;
    std::optional<QString> startDate;
    std::optional<QStringList> intervals; // health: times of day "HH:mm"

    // Fails only when `value` is not a JSON object.
    [[nodiscard]] static json::Decoded<ReminderConfig> fromJson(const QJsonValue &value);
    // In the service's shape, with only the keys that are set; fromJson reads it back unchanged.
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const ReminderConfig &) const = default;
};

// One reminder as the service reports it. Only `_id` is required; every other field falls back on
// its default when missing, null or of another JSON type.
struct Reminder final {
    QString id;
    QString title = QStringLiteral("未命名提醒");
    std::optional<ReminderType> type;
    QString status = QStringLiteral("active"); // "active" or "completed"
    std::optional<QString> nextFireDate; // "yyyy-MM-dd", Beijing
    std::optional<QString> nextDate; // "yyyy-MM-dd", Beijing
    QString time = QStringLiteral("09:00"); // "HH:mm", Beijing
    qint64 advanceDays = 0; // days before the due day (0 = on the day)
    QStringList notification {QStringLiteral("wechat")};
    ReminderConfig config;

    [[nodiscard]] static json::Decoded<Reminder> fromJson(const QJsonValue &value);

    // The day it falls due: `nextDate` when the service gave one, else `nextFireDate`.
    [[nodiscard]] std::optional<DayKey> dueDay() const;

    // How long ago an anniversary began, as "已{Y}年{D}天", "已{Y}年" or "已{D}天"; empty for
    // anything that is not a solar anniversary with a full date, and before its first day is over.
    [[nodiscard]] QString anniversaryElapsed() const;

    bool operator==(const Reminder &) const = default;
};

// One page of reminders. If any element of `list` fails, the list is empty; the page itself still
// decodes.
struct ReminderPage final {
    QList<Reminder> list;
    bool hasMore = false;

    // Fails only when `value` is not a JSON object.
    [[nodiscard]] static json::Decoded<ReminderPage> fromJson(const QJsonValue &value);

    bool operator==(const ReminderPage &) const = default;
};

// A page of thousands of reminders is a few megabytes of JSON, which Qt's parser reads slowly; the
// whole answer is first read with simdjson by the same rules (FastReminderPage.cpp). Anything
// unusual in it (a parse error, a field of an unexpected type where the rules would fail) leaves
// the answer to the general path, so both give the same result.
template <>
struct FastEnvelopeDecoder<ReminderPage> final {
    [[nodiscard]] static std::optional<APIEnvelope<ReminderPage>> decode(const QByteArray &body);
};

} // namespace tokala
