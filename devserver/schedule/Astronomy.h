#pragma once

// The two astronomical events the Chinese calendar rests on:
// - the 24 solar terms (节气), the instants at which the Sun's apparent ecliptic longitude reaches
//   a multiple of 15°, each crossing found by bisection. The longitude comes from Bretagnon and
//   Simon's solar series (Planetary Programs and Tables, 1986; 49 periodic terms, as used in
//   Reingold and Dershowitz, Calendrical Calculations) with aberration and nutation: good to a
//   few arcseconds, i.e. about a minute of time. Meeus' low-precision theory (0.01°, a quarter of
//   an hour) puts several terms of this century on the wrong day.
// - new moons, from the phase series of Meeus, Astronomical Algorithms (2nd ed.), chapter 49
//   (within about half a minute).
// Instants are converted from Terrestrial Time to UTC with Espenak and Meeus' ΔT fits, and days
// are counted in China Standard Time, UTC+8 at every date: the calendar never followed the daylight
// saving time that the zone Asia/Shanghai records for 1986–1991.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tokala::devserver::astronomy {

// UTC+8.
[[nodiscard]] const QTimeZone &chinaStandardTime();

// The Sun's apparent geocentric ecliptic longitude in degrees [0, 360) at the Julian Ephemeris
// Day `jde` (Terrestrial Time).
[[nodiscard]] double apparentSolarLongitude(double jde);

// ΔT = TT − UT in seconds for a (fractional) year.
[[nodiscard]] double deltaTSeconds(double year);

// The instant (UTC) of a Julian Ephemeris Day.
[[nodiscard]] QDateTime utcFromJde(double jde);

struct SolarTerm {
    QString name; // 小寒 … 冬至
    int longitude = 0; // degrees, 0 = 春分
    QDateTime instant; // UTC
    QDate beijingDate; // in chinaStandardTime()
};

// The 24 terms of a Gregorian year in calendar order, 小寒 (285°) first and 冬至 (270°) last.
// Empty for a year outside kFirstCalendarYear…kLastCalendarYear (Schedule.h).
[[nodiscard]] QList<SolarTerm> solarTerms(int year);

// New moon number `lunation` counted from the new moon of 6 January 2000 (lunation 0): its Julian
// Ephemeris Day, and its day in chinaStandardTime().
[[nodiscard]] double newMoonJde(int lunation);
[[nodiscard]] QDate newMoonBeijingDate(int lunation);

// The last new moon whose Beijing day is on or before `date`.
[[nodiscard]] int lunationOnOrBefore(QDate date);

} // namespace tokala::devserver::astronomy
