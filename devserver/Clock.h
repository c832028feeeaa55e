#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

namespace tokala::devserver {

// Where the server reads "now". Everything time-dependent (session expiry, automatic approval,
// due days, deliveries, check-in days) asks the one clock the server was given, so tests can set
// the time instead of waiting for it.
class Clock
{
public:
    Clock() = default;
    virtual ~Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)

    [[nodiscard]] virtual QDateTime now() const = 0;
};

// The machine's clock.
class SystemClock final : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

// A clock that stands still until it is moved.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start)
        : m_now(start.toUTC())
    { }

    [[nodiscard]] QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now.toUTC(); }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

// Calendar days and times of day of the service are China Standard Time.
namespace beijing {

[[nodiscard]] QTimeZone zone();
// The Beijing calendar day of an instant.
[[nodiscard]] QDate dateOf(const QDateTime &instant);
// The instant of a Beijing day and time of day.
[[nodiscard]] QDateTime at(QDate day, QTime time);

} // namespace beijing

// Instants on the wire and in the database: RFC 3339 in UTC ("2026-05-07T00:30:00Z").
[[nodiscard]] QString utcText(const QDateTime &instant);
// Instants stored for ordering: the same with milliseconds, so that text order is time order.
[[nodiscard]] QString storedInstant(const QDateTime &instant);
[[nodiscard]] QDateTime parseInstant(const QString &text);

// "yyyy-MM-dd" days and "HH:mm" times, strictly.
[[nodiscard]] QString dayText(QDate day);
[[nodiscard]] QDate parseDay(const QString &text);
[[nodiscard]] QTime parseTimeOfDay(const QString &text);

} // namespace tokala::devserver
