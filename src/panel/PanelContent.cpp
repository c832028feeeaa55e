/*
 * Turns the store's lists into PanelContent records, with one builder per tab of the window and
 * one for the popup. forMode picks the tab builder by PanelMode and fetches that tab's list from
 * the store, while forPopup gathers the upcoming groups and holidays for compact. Each builder
 * moves its lists into the record and fills only the fields its list uses, and it writes an empty
 * line only when that list is empty.
 */
#include "panel/PanelContent.h"

#include "panel/DayText.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"

#include <QDate>

#include <algorithm>

namespace tokala {

PanelDays PanelDays::current()
{
    return {BJ::today(0), BJ::today(1)};
}

namespace PanelContents {

QString dayHeader(const DayKey &day, const DayKey &today)
{
    const QDate date = day.date();
    // An invalid date falls back to the key's own text. A valid one with month 5 and day 7 gives
    // "5月7日 " followed by the weekday name.
    QString text = date.isValid()
        ? QStringLiteral("%1月%2日 ").arg(date.month()).arg(date.day()) + DayText::weekdayName(day)
        : day.text();
    if (day == today)
        text += QStringLiteral(" · 今天");
    return text;
}

PanelContent calendar(PanelDays days, const DayKey &day, QList<ReminderGroup> groups)
{
    PanelContent content {.days = std::move(days), .groups = std::move(groups)};
    // `days` has already been moved into the record, so today is read back from content.days and
    // not from the moved-from parameter.
    content.dayHeader = dayHeader(day, content.days.today);
    if (content.groups.isEmpty())
        content.emptyLine = QStringLiteral("这天没有安排");
    return content;
}

PanelContent all(PanelDays days, QList<ReminderGroup> groups)
{
    PanelContent content {.days = std::move(days), .groups = std::move(groups)};
    if (content.groups.isEmpty())
        content.emptyLine = QStringLiteral("还没有提醒");
    return content;
}

PanelContent done(PanelDays days, QList<Reminder> completed, bool keywordEmpty)
{
    PanelContent content {.days = std::move(days), .completed = std::move(completed)};
    // Without a search keyword, nothing has been completed yet; with one, the search matched
    // nothing.
    if (content.completed.isEmpty())
        content.emptyLine
            = keywordEmpty ? QStringLiteral("还没有完成的提醒") : QStringLiteral("没有匹配的记录");
    return content;
}

PanelContent logs(PanelDays days, QList<SendLog> logs)
{
    PanelContent content {.days = std::move(days), .logs = std::move(logs)};
    if (content.logs.isEmpty())
        content.emptyLine = QStringLiteral("还没有发送记录");
    return content;
}

PanelContent compact(
    PanelDays days, QList<ReminderGroup> upcoming, QList<Holiday> holidays, bool nothingPending)
{
    PanelContent content {
        .days = std::move(days), .groups = std::move(upcoming), .holidays = std::move(holidays)};
    // The popup gets no empty line; it shows its empty state only when all three are empty.
    content.emptyState = content.groups.isEmpty() && content.holidays.isEmpty() && nothingPending;
    return content;
}

PanelContent forMode(const ReminderStore &store, PanelMode mode, const DayKey &day)
{
    PanelDays days = PanelDays::current();
    switch (mode) {
    case PanelMode::calendar:
        return calendar(std::move(days), day, store.groups(day));
    case PanelMode::all:
        return all(std::move(days), store.byType());
    case PanelMode::done:
        return done(std::move(days), store.visibleCompleted(), store.keyword().isEmpty());
    case PanelMode::logs:
        return logs(std::move(days), store.logs());
    }
    // A mode outside the enum gets a default record, with no lists and no empty line.
    return {};
}

PanelContent forPopup(const ReminderStore &store)
{
    // byType() would copy every pending reminder only to say whether any has a kind.
    const QList<Reminder> &pending = store.pendingCache();
    // Only reminders with a kind count here, so pending reminders that have no kind still leave
    // nothingPending true.
    const bool nothingPending = std::none_of(pending.cbegin(), pending.cend(),
        [](const Reminder &reminder) { return reminder.type.has_value(); });
    return compact(
        PanelDays::current(), store.upcoming(), store.upcomingHolidays(), nothingPending);
}

} // namespace PanelContents
} // namespace tokala
