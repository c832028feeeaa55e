/*
 * Computes the 24 solar terms of a year and the dates of new moons, both as UTC instants and as
 * dates in China Standard Time (UTC+8). apparentSolarLongitude gives the Sun's position for a
 * Julian Ephemeris Day. crossing bisects for the instant the Sun reaches a term's longitude, and
 * utcFromJde turns that dynamical time into UTC by subtracting deltaTSeconds. newMoonJde adds
 * periodic and planetary corrections to a mean lunation, and lunationOnOrBefore searches lunation
 * numbers by the Beijing date of their new moon.
 */
#include "schedule/Astronomy.h"

#include "schedule/Schedule.h"

#include <QTimeZone>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace tokala::devserver::astronomy {

namespace {

// Ordered from 小寒, so index i matches longitude 285 + 15·i degrees modulo 360.
constexpr std::array<const char16_t *, 24> kTermNames = {u"小寒", u"大寒", u"立春", u"雨水",
    u"惊蛰", u"春分", u"清明", u"谷雨", u"立夏", u"小满", u"芒种", u"夏至", u"小暑", u"大暑",
    u"立秋", u"处暑", u"白露", u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至"};

// Each term is 15 degrees on: index 5 gives (285 + 75) % 360 = 0, 春分, and index 23 gives 630 % 360
// = 270, 冬至.
constexpr int kFirstTermLongitude = 285; // 小寒
// Origin for the Julian centuries and decimal years below.
constexpr double kJ2000 = 2451545.0;
// Julian day of the Unix epoch, for converting to milliseconds since 1970.
constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerJulianYear = 365.25;
// The mean length of a solar term, and a window around the estimate that always holds the crossing
// (the true terms stray by less than three days from an even spacing).
constexpr double kMeanTermDays = 365.2422 / 24.0;
// The window is 24 days wide, well over a mean term of about 15.2 days, and the estimates are
// spaced by that mean.
constexpr double kSearchHalfWindowDays = 12.0;
// The mean new moon of lunation 0 and the mean synodic month (Meeus 49.1).
constexpr double kFirstMeanNewMoon = 2451550.09766;
constexpr double kSynodicMonth = 29.530588861;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double normalizedDegrees(double degrees)
{
    // std::fmod keeps the sign of its first argument, so negative results are moved up: −10
    // becomes 350, and the result lies in [0, 360).
    double result = std::fmod(degrees, 360.0);
    if (result < 0.0)
        result += 360.0;
    return result;
}

// How far the Sun is past `target`, in degrees within (−180, 180].
double longitudePast(double jde, double target)
{
    // The wrap makes a Sun just short of the target read as negative: at 359° with target 0 the
    // difference is 359, reduced to −1.
    double difference = normalizedDegrees(apparentSolarLongitude(jde) - target);
    if (difference > 180.0)
        difference -= 360.0;
    return difference;
}

// The Julian Ephemeris Day at which the Sun's apparent longitude reaches `target`, searched by
// bisection around `estimate`.
std::optional<double> crossing(double target, double estimate)
{
    double low = estimate - kSearchHalfWindowDays;
    double high = estimate + kSearchHalfWindowDays;
    // Bisection needs the Sun short of the target at the low end and at or past it at the high
    // end. A window without that sign change gives no answer rather than a wrong one.
    if (longitudePast(low, target) >= 0.0 || longitudePast(high, target) < 0.0)
        return std::nullopt;
    // 24 days halved 40 times: far below a second.
    for (int step = 0; step < 40; ++step) {
        const double middle = (low + high) / 2.0;
        // Keeps that invariant, so the interval always brackets the first instant at or past the
        // target.
        if (longitudePast(middle, target) < 0.0)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2.0;
}

double julianDayAtMidnight(QDate date)
{
    // A Julian day number counts from noon, so midnight of the date is half a day earlier. The
    // result is used only as a starting estimate.
    return static_cast<double>(date.toJulianDay()) - 0.5;
}

double yearOfJulianDay(double julianDay)
{
    // A decimal year used to pick the ΔT fit; JD 2451545 + 9131.25 gives 2025.0.
    return 2000.0 + (julianDay - kJ2000) / kDaysPerJulianYear;
}

QDate beijingDate(double jde)
{
    // Converts through UTC, so ΔT is removed before the +8 h shift.
    return utcFromJde(jde).toTimeZone(chinaStandardTime()).date();
}

} // namespace

const QTimeZone &chinaStandardTime()
{
    // A fixed UTC+8 offset with no daylight saving, built once on first use.
    static const QTimeZone zone(8 * 3600);
    return zone;
}

double apparentSolarLongitude(double jde)
{
    // Bretagnon and Simon's series: amplitude (10⁻⁷ rad), phase (°), rate (° per Julian century).
    struct Term {
        double amplitude;
        double phase;
        double rate;
    };
    static constexpr std::array<Term, 49> kTerms = {{
        {403406, 270.54861, 0.9287892},
        {195207, 340.19128, 35999.1376958},
        {119433, 63.91854, 35999.4089666},
        {112392, 331.26220, 35998.7287385},
        {3891, 317.843, 71998.20261},
        {2819, 86.631, 71998.4403},
        {1721, 240.052, 36000.35726},
        {660, 310.26, 71997.4812},
        {350, 247.23, 32964.4678},
        {334, 260.87, -19.4410},
        {314, 297.82, 445267.1117},
        {268, 343.14, 45036.8840},
        {242, 166.79, 3.1008},
        {234, 81.53, 22518.4434},
        {158, 3.50, -19.9739},
        {132, 132.75, 65928.9345},
        {129, 182.95, 9038.0293},
        {114, 162.03, 3034.7684},
        {99, 29.8, 33718.148},
        {93, 266.4, 3034.448},
        {86, 249.2, -2280.773},
        {78, 157.6, 29929.992},
        {72, 257.8, 31556.493},
        {68, 185.1, 149.588},
        {64, 69.9, 9037.750},
        {46, 8.0, 107997.405},
        {38, 197.1, -4444.176},
        {37, 250.4, 151.771},
        {32, 65.3, 67555.316},
        {29, 162.7, 31556.080},
        {28, 341.5, -4561.540},
        {27, 291.6, 107996.706},
        {27, 98.5, 1221.655},
        {25, 146.7, 62894.167},
        {24, 110.0, 31437.369},
        {21, 5.2, 14578.298},
        {21, 342.6, -31931.757},
        {20, 230.9, 34777.243},
        {18, 256.1, 1221.999},
        {17, 45.3, 62894.511},
        {14, 242.9, -4442.039},
        {13, 115.2, 107997.909},
        {13, 151.8, 119.066},
        {13, 285.3, 16859.071},
        {12, 53.3, -4.578},
        {10, 126.6, 26895.292},
        {10, 205.7, -39.127},
        {10, 85.9, 12297.536},
        {10, 146.1, 90073.778},
    }};
    const double c = (jde - kJ2000) / 36525.0; // Julian centuries from J2000.0
    double periodic = 0.0;
    // The sum is in units of 10⁻⁷ radian, and each argument is in degrees.
    for (const Term &term : kTerms)
        periodic += term.amplitude * std::sin(radians(term.phase + term.rate * c));
    // Mean longitude plus the periodic sum converted from 10⁻⁷ rad to degrees. It can exceed 360
    // until it is normalized at the end.
    const double geometric
        = 282.7771834 + 36000.76953744 * c + periodic * 1e-7 * 180.0 / std::numbers::pi;
    // Small corrections in degrees for aberration and nutation in longitude, which turn the
    // geometric longitude into the apparent one.
    const double aberration = 0.0000974 * std::cos(radians(177.63 + 35999.01848 * c)) - 0.005575;
    const double nutation = -0.004778 * std::sin(radians(124.90 - 1934.134 * c + 0.002063 * c * c))
        - 0.0003667 * std::sin(radians(201.11 + 72001.5377 * c + 0.00057 * c * c));
    return normalizedDegrees(geometric + aberration + nutation);
}

// ΔT, the difference TT − UT in seconds, from piecewise polynomials chosen by year; each piece
// measures t from its own origin year.
double deltaTSeconds(double year)
{
    // Espenak and Meeus' polynomial fits.
    if (year >= 1900 && year < 1920) {
        const double t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t
            - 0.000197 * t * t * t * t;
    }
    if (year >= 1920 && year < 1941) {
        const double t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (year >= 1941 && year < 1961) {
        const double t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
    }
    if (year >= 1961 && year < 1986) {
        const double t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
    }
    if (year >= 1986 && year < 2005) {
        const double t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t
            + 0.000651814 * t * t * t * t + 0.00002373599 * t * t * t * t * t;
    }
    if (year >= 2005 && year < 2050) {
        const double t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    // Before 1900 and from 2150 on, a single parabola in centuries from 1820 is used. Between 2050
    // and 2150 a linear term is subtracted that falls to zero at 2150.
    const double u = (year - 1820) / 100.0;
    if (year >= 2050 && year < 2150)
        return -20.0 + 32.0 * u * u - 0.5628 * (2150.0 - year);
    return -20.0 + 32.0 * u * u;
}

QDateTime utcFromJde(double jde)
{
    // The year for ΔT is estimated from the JDE itself, and the seconds are turned into days
    // before subtracting.
    const double julianDayUt = jde - deltaTSeconds(yearOfJulianDay(jde)) / kSecondsPerDay;
    // Rounded to whole milliseconds, the resolution of QDateTime.
    const double msecs = std::round((julianDayUt - kUnixEpochJulianDay) * kSecondsPerDay * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), Qt::UTC);
}

QList<SolarTerm> solarTerms(int year)
{
    // Years outside the supported range give an empty list.
    if (year < kFirstCalendarYear || year > kLastCalendarYear)
        return {};
    // 小寒 comes around 6 January.
    const double firstEstimate = julianDayAtMidnight(QDate(year, 1, 6));
    QList<SolarTerm> terms;
    terms.reserve(kTermNames.size());
    for (int index = 0; index < static_cast<int>(kTermNames.size()); ++index) {
        const int longitude = (kFirstTermLongitude + 15 * index) % 360;
        // Each estimate lies one mean term after the one before, so the ±12-day window around it
        // holds the true crossing.
        const std::optional<double> jde
            = crossing(longitude, firstEstimate + kMeanTermDays * index);
        if (!jde)
            return {}; // cannot happen for the supported years; never give a partial list
        SolarTerm term;
        term.name = QString::fromUtf16(kTermNames[index]);
        term.longitude = longitude;
        term.instant = utcFromJde(*jde);
        // The Beijing date is the day after the UTC date when the instant is at or after 16:00
        // UTC.
        term.beijingDate = term.instant.toTimeZone(chinaStandardTime()).date();
        terms.append(term);
    }
    return terms;
}

double newMoonJde(int lunation)
{
    // k is the lunation number and t its time in Julian centuries; 36525 days divided by the
    // synodic month gives the 1236.85 lunations per century.
    const double k = lunation;
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double meanJde = kFirstMeanNewMoon + kSynodicMonth * k + 0.00015437 * t2
        - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1.0 - 0.002516 * t - 0.0000074 * t2; // eccentricity of Earth's orbit
    // Four angular arguments, each a polynomial in k and t, converted to radians for the sine
    // sums.
    const double m = radians(2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3);
    const double mp = radians(
        201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4);
    const double f = radians(
        160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double omega = radians(124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3);

    // Periodic corrections in days. Terms multiplied by e or e² shrink as e falls with t.
    const double periodic = -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m)
        + 0.01608 * std::sin(2 * mp) + 0.01039 * std::sin(2 * f) + 0.00739 * e * std::sin(mp - m)
        - 0.00514 * e * std::sin(mp + m) + 0.00208 * e * e * std::sin(2 * m)
        - 0.00111 * std::sin(mp - 2 * f) - 0.00057 * std::sin(mp + 2 * f)
        + 0.00056 * e * std::sin(2 * mp + m) - 0.00042 * std::sin(3 * mp)
        + 0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f)
        - 0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(omega)
        - 0.00007 * std::sin(mp + 2 * m) + 0.00004 * std::sin(2 * mp - 2 * f)
        + 0.00004 * std::sin(3 * m) + 0.00003 * std::sin(mp + m - 2 * f)
        + 0.00003 * std::sin(2 * mp + 2 * f) - 0.00003 * std::sin(mp + m + 2 * f)
        + 0.00003 * std::sin(mp - m + 2 * f) - 0.00002 * std::sin(mp - m - 2 * f)
        - 0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);

    // Planetary arguments: coefficient, then the argument's constant and rate per lunation.
    struct Planetary {
        double coefficient;
        double base;
        double rate;
    };
    static constexpr std::array<Planetary, 14> kPlanetary = {{
        {0.000325, 299.77, 0.107408},
        {0.000165, 251.88, 0.016321},
        {0.000164, 251.83, 26.651886},
        {0.000126, 349.42, 36.412478},
        {0.000110, 84.66, 18.206239},
        {0.000062, 141.74, 53.303771},
        {0.000060, 207.14, 2.453732},
        {0.000056, 154.84, 7.306860},
        {0.000047, 34.52, 27.261239},
        {0.000042, 207.19, 0.121824},
        {0.000040, 291.34, 1.844379},
        {0.000037, 161.72, 24.198154},
        {0.000035, 239.56, 25.513099},
        {0.000023, 331.55, 3.592518},
    }};
    double planetary = 0.0;
    for (std::size_t i = 0; i < kPlanetary.size(); ++i) {
        // Arguments in degrees that grow linearly with k.
        double argument = kPlanetary[i].base + kPlanetary[i].rate * k;
        // Only the first argument carries a t² term.
        if (i == 0)
            argument -= 0.009173 * t2;
        planetary += kPlanetary[i].coefficient * std::sin(radians(argument));
    }
    // The result is in dynamical time; newMoonBeijingDate converts it to UTC and then to a Beijing
    // date.
    return meanJde + periodic + planetary;
}

QDate newMoonBeijingDate(int lunation)
{
    return beijingDate(newMoonJde(lunation));
}

int lunationOnOrBefore(QDate date)
{
    // A true new moon lies within about 15 hours of the mean one: start just past the estimate
    // and step back; a handful of steps always suffices.
    const double estimate = (julianDayAtMidnight(date) - kFirstMeanNewMoon) / kSynodicMonth;
    // floor + 2 starts at least one lunation past the one sought. The loop steps back while that
    // new moon's Beijing date is after date, so a new moon on date itself counts and is returned.
    int lunation = static_cast<int>(std::floor(estimate)) + 2;
    for (int step = 0; step < 6 && newMoonBeijingDate(lunation) > date; ++step)
        --lunation;
    return lunation;
}

} // namespace tokala::devserver::astronomy
