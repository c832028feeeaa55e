#pragma once

#include "service/ReminderRecords.h"

#include <QString>
#include <QStringView>

#include <array>

// The fixed texts and choices of the new-reminder form: per kind, per delivery channel, per
// weekly mode, and the advance-notice options.
namespace tokala::FormTexts {

struct Channel final {
    QStringView key; // as sent: "wechat", "email", "sms", "voice"
    QStringView label;
    QStringView symbol;
};

// The delivery channels in the order they are shown.
inline constexpr std::array<Channel, 4> channels {{
    {u"wechat", u"微信", u"bubble.left.fill"},
    {u"email", u"邮件", u"envelope.fill"},
    {u"sms", u"短信", u"message.fill"},
    {u"voice", u"电话", u"phone.fill"},
}};

struct WeeklyMode final {
    QStringView value; // as sent in the config's "mode"
    QStringView label;
};

inline constexpr QStringView weeklyAll = u"all";
inline constexpr QStringView weeklyWorkday = u"workday";
inline constexpr QStringView weeklyCustom = u"custom";
inline constexpr QStringView weeklyInterval = u"interval";

// The weekly modes in the order they are shown.
inline constexpr std::array<WeeklyMode, 4> weeklyModes {{
    {weeklyAll, u"每天"},
    {weeklyWorkday, u"工作日"},
    {weeklyCustom, u"自选"},
    {weeklyInterval, u"每隔几天"},
}};

// The advance-notice choices, in days.
inline constexpr std::array<int, 8> advanceOptions {0, 1, 2, 3, 5, 7, 14, 30};

// The title field's placeholder for the kind.
[[nodiscard]] QString titlePlaceholder(ReminderType type);
// The footer's hint line for the kind (and, for weekly, its mode).
[[nodiscard]] QString hint(ReminderType type, QStringView weeklyMode);
// "当天提醒" for 0, else "提前 N 天".
[[nodiscard]] QString advanceLabel(int days);
// "日", "一" … "六" for 0 (Sunday) to 6; empty otherwise.
[[nodiscard]] QString weekdayLabel(int weekday);
// The label of a channel key; the key itself for an unknown one.
[[nodiscard]] QString channelLabel(QStringView key);
// Whether `mode` is one of the four weekly modes.
[[nodiscard]] bool isWeeklyMode(QStringView mode);

} // namespace tokala::FormTexts
