#include "schedule/ChineseCalendar.h"

#include "schedule/Astronomy.h"
#include "schedule/Schedule.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tokala::devserver::lunar {

namespace {

// ICU numbers Chinese years from 2637 BCE: the lunar year whose new year falls in Gregorian year
// Y is ICU's extended year Y + 2637.
constexpr int kExtendedYearOffset = 2637;

// A day safely inside every month, away from the month boundaries on which ICU may be a day off.
constexpr int kMidMonthDay = 15;

// A fresh Chinese calendar in UTC+8, or null when ICU cannot make one. A clone of
// one prototype: creating a calendar from a locale is far slower than cloning it.
std::unique_ptr<icu::Calendar> chineseCalendar()
{
    static const std::unique_ptr<const icu::Calendar> prototype
        = []() -> std::unique_ptr<const icu::Calendar> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
            icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT+08:00")),
            icu::Locale("zh_CN@calendar=chinese"), status));
        if (U_FAILURE(status) || !calendar || std::strcmp(calendar->getType(), "chinese") != 0
            || calendar->getTimeZone().getRawOffset() != 8 * 3600 * 1000)
            return nullptr;
        calendar->setLenient(true);
        return calendar;
    }();
    if (!prototype)
        return nullptr;
    return std::unique_ptr<icu::Calendar>(prototype->clone());
}

QDate beijingDay(UDate instant)
{
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(instant), astronomy::chinaStandardTime())
        .date();
}

// Noon of `date` in China Standard Time, as an ICU instant.
std::optional<UDate> beijingNoon(QDate date)
{
    const QDateTime noon(date, QTime(12, 0), astronomy::chinaStandardTime());
    if (!noon.isValid())
        return std::nullopt;
    return static_cast<UDate>(noon.toMSecsSinceEpoch());
}

// ICU's lunar date of the Beijing noon of `date`.
std::optional<LunarDate> icuLunarDate(QDate date)
{
    const std::optional<UDate> noon = beijingNoon(date);
    const std::unique_ptr<icu::Calendar> calendar = chineseCalendar();
    if (!noon || !calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(*noon, status);
    LunarDate lunar;
    lunar.newYearGregorianYear = calendar->get(UCAL_EXTENDED_YEAR, status) - kExtendedYearOffset;
    lunar.month = calendar->get(UCAL_MONTH, status) + 1;
    lunar.day = calendar->get(UCAL_DATE, status);
    lunar.isLeapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    if (U_FAILURE(status))
        return std::nullopt;
    return lunar;
}

// ICU's Gregorian day for day 15 of the regular month `month` (1-based), read back to make sure
// the month exists as asked.
std::optional<QDate> icuMidMonth(int newYearGregorianYear, int month)
{
    const std::unique_ptr<icu::Calendar> calendar = chineseCalendar();
    if (!calendar)
        return std::nullopt;
    const int extendedYear = newYearGregorianYear + kExtendedYearOffset;
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, extendedYear);
    calendar->set(UCAL_MONTH, month - 1);
    calendar->set(UCAL_IS_LEAP_MONTH, 0);
    calendar->set(UCAL_DATE, kMidMonthDay);
    calendar->set(UCAL_HOUR_OF_DAY, 12);
    UErrorCode status = U_ZERO_ERROR;
    const UDate instant = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    const bool asAsked = calendar->get(UCAL_EXTENDED_YEAR, status) == extendedYear
        && calendar->get(UCAL_MONTH, status) == month - 1
        && calendar->get(UCAL_IS_LEAP_MONTH, status) == 0
        && calendar->get(UCAL_DATE, status) == kMidMonthDay;
    if (U_FAILURE(status) || !asAsked)
        return std::nullopt;
    return beijingDay(instant);
}

// A month starting on `start`, `length` days long, that holds ICU's day 15 `middle` as its day
// 14, 15 or 16.
bool isPlausibleMonth(QDate start, QDate middle, qint64 length)
{
    const qint64 middleIndex = start.daysTo(middle);
    return (length == 29 || length == 30) && middleIndex >= kMidMonthDay - 2
        && middleIndex <= kMidMonthDay && middleIndex < length;
}

bool inRange(int gregorianYear)
{
    return gregorianYear >= kFirstCalendarYear - 1 && gregorianYear <= kLastCalendarYear + 1;
}

} // namespace

std::optional<QDate> toGregorian(int newYearGregorianYear, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 30 || !inRange(newYearGregorianYear))
        return std::nullopt;
    const std::optional<QDate> middle = icuMidMonth(newYearGregorianYear, month);
    if (!middle)
        return std::nullopt;
    const int lunation = astronomy::lunationOnOrBefore(*middle);
    const QDate start = astronomy::newMoonBeijingDate(lunation);
    const qint64 length = start.daysTo(astronomy::newMoonBeijingDate(lunation + 1));
    // ICU and the new moons disagree by a day at most.
    if (!isPlausibleMonth(start, *middle, length))
        return std::nullopt;
    return start.addDays(std::min<qint64>(day, length) - 1);
}

std::optional<LunarDate> fromGregorian(QDate date)
{
    if (!date.isValid() || !inRange(date.year()))
        return std::nullopt;
    const int lunation = astronomy::lunationOnOrBefore(date);
    const QDate start = astronomy::newMoonBeijingDate(lunation);
    const std::optional<LunarDate> middle = icuLunarDate(start.addDays(kMidMonthDay - 1));
    if (!middle)
        return std::nullopt;
    LunarDate lunar = *middle;
    lunar.day = static_cast<int>(start.daysTo(date)) + 1;
    return lunar;
}

} // namespace tokala::devserver::lunar
