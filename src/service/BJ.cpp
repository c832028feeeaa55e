#include "service/BJ.h"

#include "util/Clock.h"

#include <QList>
#include <QRegularExpression>

#include <limits>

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

int digits(const QRegularExpressionMatch &match, int group)
{
    return match.capturedView(group).toInt();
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

// An RFC 3339 date-time, with or without fractional seconds; the zone designator is required.
std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt]([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?"
        "(?:([Zz])|([+-])([0-9]{2}):([0-9]{2}))")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(digits(match, 1), digits(match, 2), digits(match, 3));
    const QTime time(
        digits(match, 4), digits(match, 5), digits(match, 6), milliseconds(match.capturedView(7)));
    const int offsetHours = match.hasCaptured(8) ? 0 : digits(match, 10);
    const int offsetMinutes = match.hasCaptured(8) ? 0 : digits(match, 11);
    if (!date.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int sign = match.capturedView(9) == u"-" ? -1 : 1;
    const QDateTime moment(date, time, QTimeZone(sign * (offsetHours * 3600 + offsetMinutes * 60)));
    return moment.isValid() ? std::optional(moment) : std::nullopt;
}

// "yyyy-MM-dd HH:mm:ss", read as UTC.
std::optional<QDateTime> parseUtcDateTime(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(digits(match, 1), digits(match, 2), digits(match, 3));
    const QTime time(digits(match, 4), digits(match, 5), digits(match, 6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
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
