#pragma once

#include "service/DayKey.h"

#include <QDateTime>
#include <QString>

// How the panel writes calendar days (day keys in China Standard Time).
namespace tokala::DayText {

// A day as the rows show it: "今天", "明天", "MM-dd" within the year of `today`, else the day
// unchanged. `today` and `tomorrow` are days as well.
[[nodiscard]] QString shortDate(const DayKey &day, const DayKey &today, const DayKey &tomorrow);
// The same against today and tomorrow in Beijing.
[[nodiscard]] QString shortDate(const DayKey &day);

// "周日" … "周六"; empty for a text that is not a real day.
[[nodiscard]] QString weekdayName(const DayKey &day);

// `instant` in Beijing, written with a Qt date pattern in the zh_CN locale ("yyyy年M月d日").
[[nodiscard]] QString dayText(const QString &pattern, const QDateTime &instant);

} // namespace tokala::DayText
