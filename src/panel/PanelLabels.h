#pragma once

#include "service/AccountRecords.h"
#include "service/DayKey.h"
#include "service/ReminderRecords.h"

#include <QString>

#include <optional>

// The texts and symbol names the panel's rows, detail and footer show for the store's records.
namespace tokala::PanelLabels {

// The symbol of a reminder's kind; "bell.fill" for a reminder without a known kind.
[[nodiscard]] QString typeSymbol(std::optional<ReminderType> type);
// The kind's label; "提醒" for a reminder without a known kind.
[[nodiscard]] QString typeLabel(std::optional<ReminderType> type);
// The complete button's tooltip: one-shot kinds end, every other reminder moves on.
[[nodiscard]] QString completeTooltip(std::optional<ReminderType> type);

// The due day as short day text, two spaces, then the time of day; only the time when the
// reminder has no due day.
[[nodiscard]] QString dateLine(
    const Reminder &reminder, const DayKey &today, const DayKey &tomorrow);

// 微信, 邮件, 短信, 电话; an unknown channel by its own name.
[[nodiscard]] QString channelLabel(const QString &channel);
// The send time in Beijing, two spaces, then the channels' labels joined with "、".
[[nodiscard]] QString logSubtitle(const SendLog &log);
// The failed channels' labels joined with "、" and " 发送失败"; empty when none failed.
[[nodiscard]] QString logFailure(const SendLog &log);

// The check-in button: its symbol, its text and its tooltip.
[[nodiscard]] QString checkinSymbol(const CheckinInfo &checkin);
[[nodiscard]] QString checkinTitle(const CheckinInfo &checkin);
[[nodiscard]] QString checkinTooltip(const CheckinInfo &checkin);

} // namespace tokala::PanelLabels
