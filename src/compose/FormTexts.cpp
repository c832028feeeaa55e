/*
 * Turns reminder kinds, weekly modes, day counts and channel keys into the form's fixed texts,
 * using switches and the constant tables in the header. Input that matches nothing gives an empty
 * string, a generic text, or, for channels, the key itself.
 */
#include "compose/FormTexts.h"

#include <algorithm>

namespace tokala::FormTexts {

QString titlePlaceholder(ReminderType type)
{
    switch (type) {
    case ReminderType::birthday:
        return QStringLiteral("纪念什么？");
    case ReminderType::countdown:
        return QStringLiteral("倒数什么？");
    case ReminderType::health:
        return QStringLiteral("吃什么药 / 做什么");
    case ReminderType::todo:
    case ReminderType::annual:
    case ReminderType::weekly:
        break;
    }
    return QStringLiteral("要提醒什么？");
}

QString hint(ReminderType type, QStringView weeklyMode)
{
    switch (type) {
    case ReminderType::todo:
        return QStringLiteral("只在这一天提醒一次");
    case ReminderType::birthday:
        return QStringLiteral("每年这一天提醒");
    case ReminderType::annual:
        return QStringLiteral("选中的每个月 × 每个日期都会提醒");
    case ReminderType::weekly:
        // Only the interval mode gets its own hint. Every other string, unknown ones included,
        // gets the weekday hint.
        return weeklyMode == weeklyInterval ? QStringLiteral("从起始日算，每隔几天提醒一次")
                                            : QStringLiteral("按选中的星期重复");
    case ReminderType::countdown:
        return QStringLiteral("显示距离这一天还有多久");
    case ReminderType::health:
        return QStringLiteral("每天在上面这些时刻各提醒一次");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString advanceLabel(int days)
{
    if (days == 0)
        return QStringLiteral("当天提醒");
    // For example, 7 gives "提前 7 天".
    return QStringLiteral("提前 %1 天").arg(days);
}

QString weekdayLabel(int weekday)
{
    static constexpr std::array<QStringView, 7> labels {
        u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    // Index 0 is Sunday, matching weekdayName in the lunar calendar code.
    if (weekday < 0 || weekday >= int(labels.size()))
        return {};
    return labels[std::size_t(weekday)].toString();
}

QString channelLabel(QStringView key)
{
    // A linear search over the four channels. An unknown key is returned as it is, so an
    // unexpected value still shows as something.
    const auto found = std::find_if(channels.begin(), channels.end(),
        [key](const Channel &channel) { return channel.key == key; });
    return found == channels.end() ? key.toString() : found->label.toString();
}

bool isWeeklyMode(QStringView mode)
{
    // Compares against the values sent in the config, not against the shown labels.
    return std::any_of(weeklyModes.begin(), weeklyModes.end(),
        [mode](const WeeklyMode &known) { return known.value == mode; });
}

} // namespace tokala::FormTexts
