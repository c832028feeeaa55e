/*
 * Writes day keys and instants as the short Chinese texts the panel rows show.
 */
#include "panel/DayText.h"

#include "calendar/LunarCalendar.h"
#include "service/BJ.h"

#include <QLocale>

namespace tokala::DayText {

QString shortDate(const DayKey &day, const DayKey &today, const DayKey &tomorrow)
{
    if (day == today)
        return QStringLiteral("今天");
    if (day == tomorrow)
        return QStringLiteral("明天");
    // Compares the first four characters, the year, with today's; a key of the same year drops its
    // first five characters, leaving the month and day.
    if (day.text().startsWith(QStringView(today.text()).left(4)))
        return day.text().mid(5);
    return day.text();
}

QString shortDate(const DayKey &day)
{
    // today(0) and today(1) from BJ serve as today and tomorrow.
    return shortDate(day, BJ::today(0), BJ::today(1));
}

QString weekdayName(const DayKey &day)
{
    return LunarCalendar::weekdayName(day);
}

QString dayText(const QString &pattern, const QDateTime &instant)
{
    // Converting to Beijing first makes every pattern field read Beijing's wall time.
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(instant.toTimeZone(BJ::timeZone()), pattern);
}

} // namespace tokala::DayText
