/*
 * Builds one year's list of public holidays and solar terms, each tagged "holiday" or "term".
 * Fixed Gregorian holidays come from QDate, lunar ones from lunar::toGregorian, and 清明节 from the
 * solar term at 15°. A holiday without a date is logged and left out, then the entries are sorted
 * by date.
 */
#include "schedule/Astronomy.h"
#include "schedule/ChineseCalendar.h"
#include "schedule/Schedule.h"

#include <QDebug>

#include <algorithm>

namespace tokala::devserver {

namespace {

const QString kHoliday = QStringLiteral("holiday");
const QString kTerm = QStringLiteral("term");

} // namespace

QList<HolidayEntry> holidayCalendar(int year)
{
    // solarTerms gives nothing outside this range, so the year is refused before any lookup.
    if (year < kFirstCalendarYear || year > kLastCalendarYear)
        return {};

    const QList<astronomy::SolarTerm> terms = astronomy::solarTerms(year);
    QList<HolidayEntry> entries;
    const auto addHoliday = [&](std::optional<QDate> date, const QString &name) {
        if (date && date->isValid())
            entries.append({*date, name, kHoliday});
        else
            qWarning().noquote() << "[schedule] no date for" << name << "in" << year;
    };
    // 清明 is the term at longitude 15° (春分 is 0°); if solarTerms returned no terms, the search
    // fails and the holiday is logged as missing.
    const auto qingming = std::find_if(terms.cbegin(), terms.cend(),
        [](const astronomy::SolarTerm &term) { return term.longitude == 15; });

    addHoliday(QDate(year, 1, 1), QStringLiteral("元旦"));
    // The lunar year whose new year falls in `year`, so 春节, 端午节 and 中秋节 all use the regular months
    // of that one year.
    addHoliday(lunar::toGregorian(year, 1, 1), QStringLiteral("春节"));
    addHoliday(
        qingming != terms.cend() ? std::optional<QDate>(qingming->beijingDate) : std::nullopt,
        QStringLiteral("清明节"));
    addHoliday(QDate(year, 5, 1), QStringLiteral("劳动节"));
    addHoliday(lunar::toGregorian(year, 5, 5), QStringLiteral("端午节"));
    addHoliday(lunar::toGregorian(year, 8, 15), QStringLiteral("中秋节"));
    addHoliday(QDate(year, 10, 1), QStringLiteral("国庆节"));
    // Terms go in unchecked, with the Beijing dates solarTerms gives.
    for (const astronomy::SolarTerm &term : terms)
        entries.append({term.beijingDate, term.name, kTerm});

    // Stable: on a shared day the holiday, added first, stays first.
    std::stable_sort(entries.begin(), entries.end(),
        [](const HolidayEntry &a, const HolidayEntry &b) { return a.date < b.date; });
    return entries;
}

} // namespace tokala::devserver
