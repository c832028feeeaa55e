/*
 * Names Chinese lunar days for the calendar and forms. lunarDay() passes a date on to the table
 * lookup. computeLabel() chooses between the month name and the day name, and label() memoizes
 * that result per DayKey. Every name comes from a fixed array read through the 1-based,
 * bounds-checked nameAt().
 */
#include "calendar/LunarCalendar.h"

#include "calendar/LunarYears.h"

#include <QHash>

#include <array>

namespace tokala::LunarCalendar {
namespace {

template <std::size_t size>
QString nameAt(const std::array<QStringView, size> &names, int number)
{
    // An out-of-range number gives an empty string rather than an exception, so callers can test
    // isEmpty() to fall back to another text.
    if (number < 1 || number > static_cast<int>(size))
        return {};
    return names.at(static_cast<std::size_t>(number - 1)).toString();
}

} // namespace

std::optional<LunarDay> lunarDay(QDate date)
{
    const std::optional<LunarYears::Position> position = LunarYears::find(date);
    if (!position)
        return std::nullopt;
    return LunarDay {position->month, position->day, position->isLeapMonth};
}

QString computeLabel(const DayKey &day)
{
    const std::optional<LunarDay> lunar = lunarDay(day.date());
    // Guards dayName() against a table entry outside 1…30, and returns empty for keys that don't
    // parse or days outside the table.
    if (!lunar || lunar->day < 1 || lunar->day > 30)
        return {};
    if (lunar->day == 1) {
        const QString month = monthName(lunar->month);
        // A leap month carries the number of the month it repeats, so its first day shows the same
        // name as that month. A month number outside 1…12 falls back to "初一".
        return month.isEmpty() ? dayName(1) : month;
    }
    return dayName(lunar->day);
}

QString label(const DayKey &day)
{
    // The cache is never cleared and grows by one entry per distinct day asked for. Empty labels
    // are cached as well, so days outside the table are also looked up only once.
    static QHash<DayKey, QString> cache;
    const auto found = cache.constFind(day);
    if (found != cache.cend())
        return *found;
    return *cache.insert(day, computeLabel(day));
}

QString weekdayName(const DayKey &day)
{
    static constexpr std::array<QStringView, 7> names {
        u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
    const QDate date = day.date();
    if (!date.isValid())
        return {};
    // Qt counts Monday 1 … Sunday 7; the names start on Sunday.
    return nameAt(names, date.dayOfWeek() % 7 + 1);
}

QString monthName(int month)
{
    static constexpr std::array<QStringView, 12> names {u"正月", u"二月", u"三月", u"四月", u"五月",
        u"六月", u"七月", u"八月", u"九月", u"十月", u"冬月", u"腊月"};
    return nameAt(names, month);
}

QString dayName(int day)
{
    static constexpr std::array<QStringView, 30> names {u"初一", u"初二", u"初三", u"初四", u"初五",
        u"初六", u"初七", u"初八", u"初九", u"初十", u"十一", u"十二", u"十三", u"十四", u"十五",
        u"十六", u"十七", u"十八", u"十九", u"二十", u"廿一", u"廿二", u"廿三", u"廿四", u"廿五",
        u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
    return nameAt(names, day);
}

} // namespace tokala::LunarCalendar
