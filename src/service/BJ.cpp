#include "service/BJ.h"

#include "util/Clock.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <utility>

namespace tokala::BJ {
namespace {

// A decimal integer written plainly: an optional '+', then digits only, fitting 64 bits.
std::optional<qint64> strictInteger(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

// The numbers among the non-empty pieces of `text` split on `separator`; pieces that are not
// numbers are left out.
QList<qint64> numbers(QStringView text, QChar separator)
{
    QList<qint64> result;
    for (const QStringView piece : text.split(separator, Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> number = strictInteger(piece))
            result.append(*number);
    }
    return result;
}

bool fitsInt(qint64 number)
{
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// The number written by exactly `count` ASCII digits at `at`; -1 when they are not all there.
// Read by hand, not by a regular expression: these run for every date of every answer, and
// keeping PCRE out of the start costs nothing in clarity for fixed-width fields.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at < 0 || at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isAt(QStringView text, qsizetype at, QStringView characters)
{
    return at < text.size() && characters.contains(text.at(at));
}

// "yyyy-MM-dd?HH:mm:ss" at the start of `text`, where `?` is one of `separators`; nothing when
// the shape or the values are wrong.
std::optional<std::pair<QDate, QTime>> dayAndTime(QStringView text, QStringView separators)
{
    const int fields[] = {digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2),
        digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    if (std::ranges::any_of(fields, [](int field) { return field < 0; }) || !isAt(text, 4, u"-")
        || !isAt(text, 7, u"-") || !isAt(text, 10, separators) || !isAt(text, 13, u":")
        || !isAt(text, 16, u":"))
        return std::nullopt;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::pair(date, time);
}

// The first three digits of a fraction of a second, as milliseconds; the rest is below what we
// show.
int milliseconds(QStringView fraction)
{
    int value = 0;
    for (qsizetype i = 0; i < 3; ++i)
        value = value * 10 + (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0);
    return value;
}

// The zone designator of an RFC 3339 date-time as seconds east of UTC: "Z", or "+HH:MM"/"-HH:MM".
std::optional<int> zoneOffset(QStringView zone)
{
    if (zone == u"Z" || zone == u"z")
        return 0;
    const int hours = digitsAt(zone, 1, 2);
    const int minutes = digitsAt(zone, 4, 2);
    if (zone.size() != 6 || !isAt(zone, 0, u"+-") || !isAt(zone, 3, u":") || hours < 0 || hours > 23
        || minutes < 0 || minutes > 59)
        return std::nullopt;
    return (zone.front() == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

// An RFC 3339 date-time, with or without fractional seconds; the zone designator is required.
std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    const std::optional<std::pair<QDate, QTime>> start = dayAndTime(text, u"Tt");
    if (!start)
        return std::nullopt;
    qsizetype at = 19;
    QStringView fraction;
    if (isAt(text, at, u".")) {
        qsizetype end = at + 1;
        while (digitsAt(text, end, 1) >= 0)
            ++end;
        fraction = QStringView(text).sliced(at + 1, end - at - 1);
        if (fraction.isEmpty())
            return std::nullopt;
        at = end;
    }
    const std::optional<int> offset = zoneOffset(QStringView(text).sliced(at));
    if (!offset)
        return std::nullopt;
    const auto &[date, time] = *start;
    const QDateTime moment(date,
        QTime(time.hour(), time.minute(), time.second(), milliseconds(fraction)),
        QTimeZone(*offset));
    return moment.isValid() ? std::optional(moment) : std::nullopt;
}

// "yyyy-MM-dd HH:mm:ss", read as UTC.
std::optional<QDateTime> parseUtcDateTime(const QString &text)
{
    const std::optional<std::pair<QDate, QTime>> start = dayAndTime(text, u" ");
    if (!start || text.size() != 19)
        return std::nullopt;
    return QDateTime(start->first, start->second, Qt::UTC);
}
} // namespace

const QTimeZone &timeZone()
{
    static const QTimeZone zone = [] {
        QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
        return shanghai.isValid() ? shanghai : QTimeZone::systemTimeZone();
    }();
    return zone;
}

std::optional<QDateTime> moment(QStringView day, QStringView time)
{
    const QList<qint64> dayParts = numbers(day, u'-');
    if (dayParts.size() != 3)
        return std::nullopt;
    const QList<qint64> timeParts = numbers(time, u':');
    const qint64 hour = timeParts.isEmpty() ? 9 : timeParts.at(0);
    const qint64 minute = timeParts.size() < 2 ? 0 : timeParts.at(1);

    if (!fitsInt(dayParts.at(0)) || dayParts.at(1) > 12 || dayParts.at(2) > 31)
        return std::nullopt;
    const QDate date(int(dayParts.at(0)), int(dayParts.at(1)), int(dayParts.at(2)));
    if (!date.isValid() || hour > 23 || minute > 59)
        return std::nullopt;
    QDateTime instant(date, QTime(int(hour), int(minute)), timeZone());
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

DayKey today(int offset)
{
    const QDate now = Clock::currentDateTimeUtc().toTimeZone(timeZone()).date();
    const QDate shifted = now.addDays(offset);
    return DayKey::of(shifted.isValid() ? shifted : now);
}

std::optional<QDateTime> serviceInstant(const QString &text)
{
    if (std::optional<QDateTime> moment = parseInternetDateTime(text))
        return moment;
    return parseUtcDateTime(text);
}

} // namespace tokala::BJ
