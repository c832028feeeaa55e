/*
 * Turns record fields into display strings: kind symbols and labels with fallbacks for an unknown
 * kind, due-date lines, channel names, a delivery's subtitle and failure text, and the check-in
 * button's texts. Every function is a pure mapping from its arguments, with no state shared
 * between calls.
 */
#include "panel/PanelLabels.h"

#include "panel/DayText.h"

#include <QStringList>

namespace tokala::PanelLabels {
namespace {

// Maps each channel through channelLabel and joins the results; for example {"wechat", "sms"}
// gives "微信、短信", and an empty list gives an empty string.
QString joinedLabels(const QStringList &channels)
{
    QStringList labels;
    labels.reserve(channels.size());
    for (const QString &channel : channels)
        labels.append(channelLabel(channel));
    return labels.join(u'、');
}

} // namespace

QString typeSymbol(std::optional<ReminderType> type)
{
    return type ? symbolName(*type) : QStringLiteral("bell.fill");
}

QString typeLabel(std::optional<ReminderType> type)
{
    return type ? label(*type) : QStringLiteral("提醒");
}

QString completeTooltip(std::optional<ReminderType> type)
{
    // Only a known kind that does not recur is told it ends; a reminder with no known kind gets
    // the recurring text.
    if (type && !isRecurring(*type))
        return QStringLiteral("标记完成");
    return QStringLiteral("完成本次，下次照常提醒");
}

QString dateLine(const Reminder &reminder, const DayKey &today, const DayKey &tomorrow)
{
    const std::optional<DayKey> due = reminder.dueDay();
    // With no due day the line is just the time of day, with no leading spaces.
    if (!due)
        return reminder.time;
    return DayText::shortDate(*due, today, tomorrow) + QStringLiteral("  ") + reminder.time;
}

QString channelLabel(const QString &channel)
{
    if (channel == u"wechat")
        return QStringLiteral("微信");
    if (channel == u"email")
        return QStringLiteral("邮件");
    if (channel == u"sms")
        return QStringLiteral("短信");
    if (channel == u"voice")
        return QStringLiteral("电话");
    // An unrecognised channel is shown under its raw name rather than dropped.
    return channel;
}

QString logSubtitle(const SendLog &log)
{
    const QString sentAt = log.sentAtBeijing();
    const QString channels = joinedLabels(log.channels);
    // When either part is empty the other stands alone, so there are never stray separator spaces.
    if (channels.isEmpty())
        return sentAt;
    if (sentAt.isEmpty())
        return channels;
    return sentAt + QStringLiteral("  ") + channels;
}

QString logFailure(const SendLog &log)
{
    const QStringList failed = log.failedChannels();
    // The empty result lets the caller show no badge at all.
    if (failed.isEmpty())
        return {};
    return joinedLabels(failed) + QStringLiteral(" 发送失败");
}

QString checkinSymbol(const CheckinInfo &checkin)
{
    return checkin.checkedToday ? QStringLiteral("checkmark.seal.fill")
                                : QStringLiteral("flame.fill");
}

QString checkinTitle(const CheckinInfo &checkin)
{
    // After checking in, the title is the streak; a streak of 7 shows "7 天".
    return checkin.checkedToday ? QString::number(checkin.streak) + QStringLiteral(" 天")
                                : QStringLiteral("签到");
}

QString checkinTooltip(const CheckinInfo &checkin)
{
    if (checkin.checkedToday) {
        return QStringLiteral("今天已签到，连续 ") + QString::number(checkin.streak)
            + QStringLiteral(" 天 · ") + QString::number(checkin.points) + QStringLiteral(" 积分");
    }
    // Before checking in, the range of points on offer: todayMin 5 and todayMax 10 give "签到可得 5~10
    // 积分".
    return QStringLiteral("签到可得 ") + QString::number(checkin.todayMin) + u'~'
        + QString::number(checkin.todayMax) + QStringLiteral(" 积分");
}

} // namespace tokala::PanelLabels
