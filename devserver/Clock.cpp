/*
 * Converts between instants and the Beijing calendar, and writes and reads the fixed text forms of
 * instants, days and times of day; the strict parsers return invalid values instead of guessing.
 */
#include "Clock.h"

#include <QRegularExpression>

namespace tokala::devserver {

namespace beijing {

QTimeZone zone()
{
    // Built once on first call; without an "Asia/Shanghai" entry in the system's zone data, a
    // fixed UTC+8 offset is used.
    static const QTimeZone shanghai = [] {
        QTimeZone named(QByteArrayLiteral("Asia/Shanghai"));
        // China has kept UTC+8 without daylight saving since 1991.
        return named.isValid() ? named : QTimeZone(8 * 3600);
    }();
    return shanghai;
}

QDate dateOf(const QDateTime &instant)
{
    return instant.toTimeZone(zone()).date();
}

QDateTime at(QDate day, QTime time)
{
    return QDateTime(day, time, zone());
}

} // namespace beijing

QString utcText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

QString storedInstant(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseInstant(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Stored instants carry milliseconds and wire ones may not, so both forms are tried; text
    // matching neither yields an invalid QDateTime.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.toUTC();
}

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate parseDay(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern rejects surrounding text and short fields, and fromString then rejects
    // impossible days such as a February 30th.
    if (!shape.match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QTime parseTimeOfDay(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    if (!shape.match(text).hasMatch())
        return {};
    return QTime::fromString(text, QStringLiteral("HH:mm"));
}

} // namespace tokala::devserver
