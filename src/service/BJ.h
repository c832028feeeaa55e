#pragma once

#include "service/DayKey.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// China Standard Time. The service speaks in calendar days "yyyy-MM-dd" and times of day "HH:mm"
// of Beijing, whatever zone the computer is set to; these helpers turn them into instants.
namespace tokala::BJ {

// "Asia/Shanghai", or the device's own zone on a system without that identifier.
[[nodiscard]] const QTimeZone &timeZone();

// The instant of `time` ("HH:mm", hour 9 and minute 0 when missing) on `day` ("yyyy-MM-dd") in
// Beijing. Nothing when the day has not exactly three numbers, or when the numbers do not name a
// real date and time (2026-02-30, hour 24 and the like are refused, not rolled over).
[[nodiscard]] std::optional<QDateTime> moment(QStringView day, QStringView time);
[[nodiscard]] inline std::optional<QDateTime> moment(const DayKey &day, QStringView time)
{
    return moment(QStringView(day.text()), time);
}

// An instant as the service writes it: RFC 3339 with a zone ("2026-05-07T06:30:00.123Z",
// "…+08:00"), or "yyyy-MM-dd HH:mm:ss" read as UTC. Nothing for anything else.
[[nodiscard]] std::optional<QDateTime> serviceInstant(const QString &text);

// The Beijing calendar day of now plus `offset` days.
[[nodiscard]] DayKey today(int offset = 0);

} // namespace tokala::BJ
