/*
 * Gathers the first days of lunar months from two sources so tests can compare them.
 * astronomyMonthStarts walks new moons and asks the astronomy's Gregorian-to-lunar conversion how
 * each is named, and agreedMonthStarts overlays namingCorrections on that list by date.
 * lunarDateMonthStarts instead walks every day and keeps those that liblunar-date calls day 1. All
 * three return MonthStart values, which describe formats for failure messages, and a source that
 * cannot convert a date aborts the run with qFatal instead of returning a partial list.
 */
#include "LunarSources.h"

#include "schedule/Astronomy.h"
#include "schedule/ChineseCalendar.h"

#include <lunar-date/lunar-date.h>

#include <memory>

namespace tokala::test {

QString describe(const MonthStart &start)
{
    // The leap marker is joined straight to the month number, so leap month 6 of 2025 on
    // 2025-07-25 reads "2025-07-25 2025 闰6".
    return QStringLiteral("%1 %2 %3%4")
        .arg(start.date.toString(Qt::ISODate))
        .arg(start.year)
        .arg(start.isLeapMonth ? QStringLiteral("闰") : QString())
        .arg(start.month);
}

QList<MonthStart> astronomyMonthStarts(QDate from, QDate to)
{
    namespace astronomy = devserver::astronomy;
    QList<MonthStart> starts;
    // Starting at the lunation on or before `from` makes sure a new moon that falls on `from`
    // itself is found. Earlier ones are skipped, and only date > to ends the loop.
    for (int lunation = astronomy::lunationOnOrBefore(from);; ++lunation) {
        const QDate date = astronomy::newMoonBeijingDate(lunation);
        if (date > to)
            break;
        if (date < from)
            continue;
        const auto lunar = devserver::lunar::fromGregorian(date);
        // Each new moon must convert to day 1 of some month; anything else means the two astronomy
        // calls disagree, and the run stops.
        if (!lunar || lunar->day != 1)
            qFatal("the astronomy has no lunar date for %s", qPrintable(date.toString()));
        starts.append({date, lunar->newYearGregorianYear, lunar->month, lunar->isLeapMonth});
    }
    return starts;
}

QList<MonthStart> namingCorrections()
{
    return {
        {QDate(1987, 7, 26), 1987, 6, true},
        {QDate(1987, 8, 24), 1987, 7, false},
    };
}

QList<MonthStart> agreedMonthStarts(QDate from, QDate to)
{
    QList<MonthStart> starts = astronomyMonthStarts(from, to);
    // A correction replaces the whole entry that has its date. A correction whose date lies
    // outside `from` … `to` leaves the list as it is.
    for (const MonthStart &correction : namingCorrections()) {
        for (MonthStart &start : starts) {
            if (start.date == correction.date)
                start = correction;
        }
    }
    return starts;
}

namespace {

// One converter for the whole run, never freed: neither lunar_date_free nor the last reference
// frees everything the library allocated for it, and a leak checker would report what is left.
LunarDate *sharedLunarDate()
{
    static LunarDate *const date = lunar_date_new();
    return date;
}

struct GFree {
    void operator()(gchar *text) const { g_free(text); }
};

// liblunar-date's "year month day" of `date`, the month with a leading "*" when it is a leap one.
QString lunarDateText(LunarDate *lunar, QDate date)
{
    GError *error = nullptr;
    // A refusal comes back through the GError out-parameter, not through a return value.
    lunar_date_set_solar_date(lunar, static_cast<GDateYear>(date.year()),
        static_cast<GDateMonth>(date.month()), static_cast<GDateDay>(date.day()), 12, &error);
    if (error) {
        // The message is copied before g_error_free, because the text belongs to the error being
        // freed.
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        qFatal("liblunar-date refuses %s: %s", qPrintable(date.toString(Qt::ISODate)),
            qPrintable(message));
    }
    // The unique_ptr frees the GLib string returned by strftime once it has been converted, even
    // though the function returns right after.
    const std::unique_ptr<gchar, GFree> text(lunar_date_strftime(lunar, "%(nian) %(yue) %(ri)"));
    return QString::fromUtf8(text.get());
}

} // namespace

QList<MonthStart> lunarDateMonthStarts(QDate from, QDate to)
{
    LunarDate *const lunar = sharedLunarDate();
    QList<MonthStart> starts;
    // One library call per day, with `to` included.
    for (QDate date = from; date <= to; date = date.addDays(1)) {
        const QStringList parts = lunarDateText(lunar, date).split(u' ');
        // Only days whose third field is exactly "1" start a month; text that does not split into
        // three fields is skipped.
        if (parts.size() != 3 || parts.at(2) != u"1")
            continue;
        QString month = parts.at(1);
        // The leading "*" is stripped so that toInt sees only digits; without that, toInt would
        // return 0 for a leap month.
        const bool leap = month.startsWith(u'*');
        if (leap)
            month.remove(0, 1);
        starts.append({date, parts.at(0).toInt(), month.toInt(), leap});
    }
    return starts;
}

} // namespace tokala::test
