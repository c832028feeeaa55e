#include "store/ReminderViews.h"

#include "service/BJ.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tokala::ReminderViews {
namespace {

const QString noDueDay = QStringLiteral("9999");
const QString completedStatus = QStringLiteral("completed");

// The kinds in the order they are offered, plus one slot for reminders without a kind.
constexpr int kindSlots = int(allReminderTypes.size()) + 1;

int slotOf(const std::optional<ReminderType> &type)
{
    return type ? int(*type) : kindSlots - 1;
}

// The calendar day of `moment` in UTC+8, counted from 1970-01-01.
qint64 beijingDayNumber(const QDateTime &moment)
{
    constexpr qint64 eightHours = 8 * 3600;
    constexpr qint64 secondsPerDay = 86'400;
    const qint64 seconds = moment.toSecsSinceEpoch() + eightHours;
    // Floor division: an instant before 1970 belongs to the day before, not after.
    return seconds / secondsPerDay - (seconds % secondsPerDay < 0 ? 1 : 0);
}

// The due day, nextDate before nextFireDate.
const std::optional<QString> &dueDayOf(const Reminder &reminder)
{
    return reminder.nextDate ? reminder.nextDate : reminder.nextFireDate;
}

QList<ReminderGroup> groupedByKind(const QList<Reminder> &pending, const QString *onlyDay)
{
    const auto belongs = [onlyDay](const Reminder &reminder) {
        if (!reminder.type)
            return false;
        const std::optional<QString> &due = dueDayOf(reminder);
        return !onlyDay || (due && *due == *onlyDay);
    };
    // Counted first, so that no group grows by copying what it already holds.
    std::array<qsizetype, allReminderTypes.size()> sizes {};
    for (const Reminder &reminder : pending) {
        if (belongs(reminder))
            ++sizes[std::size_t(*reminder.type)];
    }
    std::array<QList<Reminder>, allReminderTypes.size()> byKind;
    for (std::size_t kind = 0; kind < byKind.size(); ++kind)
        byKind[kind].reserve(sizes[kind]);
    for (const Reminder &reminder : pending) {
        if (belongs(reminder))
            byKind[std::size_t(*reminder.type)].append(reminder);
    }
    QList<ReminderGroup> groups;
    for (const ReminderType type : allReminderTypes) {
        QList<Reminder> &items = byKind[std::size_t(type)];
        if (!items.isEmpty())
            groups.append({rawValue(type), label(type), Tint::secondaryLabel, std::move(items)});
    }
    return groups;
}

// A reminder with its sort key copied beside it. Sorting thousands of reminders otherwise spends
// its time fetching each key's characters from wherever the string lives.
struct SortEntry final {
    // Up to ten code units of the key, four to a number, the first one highest, padded with
    // zeros: comparing the numbers compares the keys. A due day ("yyyy-MM-dd") fits.
    std::array<quint64, 3> head {};
    // Whether `head` holds the key. A longer one, or one with U+0000 (which the padding would
    // hide) or a surrogate (whose order as a code unit and as a character can differ), is compared
    // as a string.
    bool packed = false;
    const Reminder *reminder = nullptr;
};

constexpr qsizetype packedLength = 10;

SortEntry sortEntryOf(const Reminder &reminder)
{
    SortEntry entry;
    entry.reminder = &reminder;
    const QString &key = sortKey(reminder);
    if (key.size() > packedLength)
        return entry;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c.isNull() || c.isSurrogate())
            return entry;
        entry.head[std::size_t(i / 4)] |= quint64(c.unicode()) << (16 * (3 - i % 4));
    }
    entry.packed = true;
    return entry;
}

bool sortsBefore(const SortEntry &a, const SortEntry &b)
{
    if (!a.packed || !b.packed)
        return sortKey(*a.reminder) < sortKey(*b.reminder);
    return a.head < b.head;
}

} // namespace

QString trimmedKeyword(const QString &keyword)
{
    // Any space character (the ideographic space of Chinese input too) or a tab; not newlines.
    const auto isBlank
        = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = keyword.size();
    while (begin < end && isBlank(keyword.at(begin)))
        ++begin;
    while (end > begin && isBlank(keyword.at(end - 1)))
        --end;
    return keyword.sliced(begin, end - begin);
}

bool matchesKeyword(const QString &title, const QString &trimmed)
{
    return trimmed.isEmpty() || title.contains(trimmed, Qt::CaseInsensitive);
}

const QString &sortKey(const Reminder &reminder)
{
    if (reminder.nextDate)
        return *reminder.nextDate;
    if (reminder.nextFireDate)
        return *reminder.nextFireDate;
    return noDueDay;
}

std::vector<const Reminder *> pendingOrder(const QList<Reminder> &items, const QString &keyword)
{
    const QString trimmed = trimmedKeyword(keyword);
    // Sort small entries rather than reminders: a reminder is large.
    std::vector<SortEntry> kept;
    kept.reserve(std::size_t(items.size()));
    for (const Reminder &reminder : items) {
        if (reminder.status != completedStatus && matchesKeyword(reminder.title, trimmed))
            kept.push_back(sortEntryOf(reminder));
    }
    std::stable_sort(kept.begin(), kept.end(),
        [](const SortEntry &a, const SortEntry &b) { return sortsBefore(a, b); });
    std::vector<const Reminder *> order;
    order.reserve(kept.size());
    for (const SortEntry &entry : kept)
        order.push_back(entry.reminder);
    return order;
}

QList<Reminder> pending(const QList<Reminder> &items, const QString &keyword)
{
    return collect(pendingOrder(items, keyword));
}

QList<Reminder> collect(const std::vector<const Reminder *> &order)
{
    QList<Reminder> result;
    result.reserve(qsizetype(order.size()));
    for (const Reminder *reminder : order)
        result.append(*reminder);
    return result;
}

bool holds(const QList<Reminder> &list, const std::vector<const Reminder *> &order)
{
    return std::equal(list.cbegin(), list.cend(), order.cbegin(), order.cend(),
        [](const Reminder &held, const Reminder *wanted) { return held == *wanted; });
}

DayDots dots(const QList<Reminder> &pending)
{
    static_assert(kindSlots <= 8, "one bit per kind slot");
    QHash<QString, quint8> seen; // day → the kind slots already marked
    DayDots result;
    // The pending list is sorted by due day, so a day's reminders come one after the other: the
    // maps are only looked up where the day changes (any other order works too, only slower).
    const QString *day = nullptr;
    quint8 marked = 0; // the kind slots of `day` marked so far
    QList<Tint> *dayDots = nullptr;
    for (const Reminder &reminder : pending) {
        const std::optional<QString> &due = dueDayOf(reminder);
        if (!due)
            continue;
        if (!day || *due != *day) {
            if (day)
                seen.insert(*day, marked);
            day = &*due;
            marked = seen.value(*day, 0);
            dayDots = &result[DayKey(*day)];
        }
        const auto bit = quint8(1U << slotOf(reminder.type));
        if (marked & bit)
            continue;
        marked |= bit;
        dayDots->append(Tint::secondaryLabel);
    }
    return result;
}

QHash<DayKey, QString> holidayNames(const QList<Holiday> &holidays)
{
    QHash<DayKey, QString> names;
    names.reserve(holidays.size());
    for (const Holiday &holiday : holidays) {
        const DayKey day(holiday.date);
        if (!names.contains(day))
            names.insert(day, holiday.name);
    }
    return names;
}

qsizetype dueByCount(const QList<Reminder> &pending, const DayKey &today)
{
    return std::count_if(pending.cbegin(), pending.cend(),
        [&today = today.text()](const Reminder &reminder) { return sortKey(reminder) <= today; });
}

QList<ReminderGroup> upcoming(
    const QList<Reminder> &pending, const DayKey &todayKey, const DayKey &limitKey)
{
    const QString &today = todayKey.text();
    const QString &limit = limitKey.text();
    ReminderGroup overdue {QStringLiteral("overdue"), QStringLiteral("已逾期"), Tint::orange, {}};
    ReminderGroup dueToday {QStringLiteral("today"), QStringLiteral("今天"), Tint::primary, {}};
    ReminderGroup soon {
        QStringLiteral("soon"), QStringLiteral("未来 3 天"), Tint::secondaryLabel, {}};
    for (const Reminder &reminder : pending) {
        const std::optional<QString> &due = dueDayOf(reminder);
        if (!due)
            continue;
        if (*due < today)
            overdue.items.append(reminder);
        else if (*due == today)
            dueToday.items.append(reminder);
        else if (*due <= limit)
            soon.items.append(reminder);
    }
    QList<ReminderGroup> groups;
    for (ReminderGroup *group : {&overdue, &dueToday, &soon}) {
        if (!group->items.isEmpty())
            groups.append(std::move(*group));
    }
    return groups;
}

QList<ReminderGroup> byType(const QList<Reminder> &pending)
{
    return groupedByKind(pending, nullptr);
}

QList<ReminderGroup> groupsOn(const QList<Reminder> &pending, const DayKey &day)
{
    return groupedByKind(pending, &day.text());
}

QList<Reminder> visibleCompleted(const QList<Reminder> &completed, const QString &keyword)
{
    const QString trimmed = trimmedKeyword(keyword);
    if (trimmed.isEmpty())
        return completed;
    QList<Reminder> visible;
    for (const Reminder &reminder : completed) {
        if (matchesKeyword(reminder.title, trimmed))
            visible.append(reminder);
    }
    return visible;
}

QList<Holiday> upcomingHolidays(
    const QList<Holiday> &holidays, const DayKey &today, const DayKey &limit)
{
    QList<Holiday> soon;
    for (const Holiday &holiday : holidays) {
        if (today.text() <= holiday.date && holiday.date <= limit.text())
            soon.append(holiday);
    }
    std::stable_sort(soon.begin(), soon.end(),
        [](const Holiday &a, const Holiday &b) { return a.date < b.date; });
    return soon;
}

std::optional<qint64> daysSince(const std::optional<QString> &since, const QDateTime &now)
{
    if (!since || since->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> registered = BJ::serviceInstant(*since);
    if (!registered)
        return std::nullopt;
    return std::max<qint64>(beijingDayNumber(now) - beijingDayNumber(*registered) + 1, 1);
}

} // namespace tokala::ReminderViews
