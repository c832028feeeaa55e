#include "panel/DayText.h"

#include "service/BJ.h"

#include <QLocale>

#include <array>

namespace tokala::DayText {

QString shortDate(const QString &day, const QString &today, const QString &tomorrow)
{
    if (day == today)
        return QStringLiteral("今天");
    if (day == tomorrow)
        return QStringLiteral("明天");
    if (day.startsWith(QStringView(today).left(4)))
        return day.mid(5);
    return day;
}

QString shortDate(const QString &day)
{
    return shortDate(day, BJ::today(0), BJ::today(1));
}

QString weekdayName(const QString &day)
{
    static constexpr std::array<QStringView, 7> names {
        u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    return names.at(std::size_t(date.dayOfWeek() - 1)).toString();
}

QString dayText(const QString &pattern, const QDateTime &instant)
{
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(instant.toTimeZone(BJ::timeZone()), pattern);
}

} // namespace tokala::DayText
