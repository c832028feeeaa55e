// The derived lists, marks and counts of the reminder store, the request bodies of changes and
// the channel rules, as pure functions over tables of reminders and days.
#include "MockClock.h"

#include "store/MutationRules.h"
#include "store/ReminderStore.h"
#include "store/ReminderViews.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A reminder due on `due` ("" for none) of kind `type` ("" for none).
Reminder reminder(const QString &id, const QString &due,
    const QString &type = QStringLiteral("todo"), const QString &status = QStringLiteral("active"),
    const QString &title = {})
{
    // Every built reminder gets a non-empty title, so keyword rows that never name a title still
    // have text to match against.
    Reminder r;
    r.id = id;
    // The default title is the prefix followed by the id, for example "提醒 a" for id "a". A title
    // given through titled() replaces it.
    r.title = title.isEmpty() ? QStringLiteral("提醒 ") + id : title;
    // Passing an empty type is how these tables build a reminder with no kind. The views below
    // expect such a reminder to be left out of byType and groupsOn, and to share a single extra
    // dot in dots.
    r.type = reminderTypeFromRawValue(type);
    r.status = status;
    // With an empty due, nextDate keeps its default, and the views treat the reminder as undated.
    if (!due.isEmpty())
        r.nextDate = due;
    return r;
}

// Builds an active to-do with a chosen title, so the keyword tests can control exactly what is
// searched.
Reminder titled(const QString &id, const QString &title, const QString &due = {})
{
    return reminder(id, due, QStringLiteral("todo"), QStringLiteral("active"), title);
}

// Keeps the input order, so every comparison through it checks the order as well as the
// membership.
QStringList idsOf(const QList<Reminder> &reminders)
{
    QStringList ids;
    for (const Reminder &r : reminders)
        ids.append(r.id);
    return ids;
}

// Each group as "id:title:first,second".
QStringList describe(const QList<ReminderGroup> &groups)
{
    QStringList lines;
    for (const ReminderGroup &group : groups)
        lines.append(group.id + u':' + group.title + u':' + idsOf(group.items).join(u','));
    return lines;
}

// The third field is always "festival". The holiday tests depend only on the date and the name.
Holiday holiday(const QString &date, const QString &name)
{
    return {date, name, QStringLiteral("festival")};
}

// A null pointer becomes an absent field, while "" becomes a present but empty one. The channel
// rows rely on this to check that both forms block the same way.
UserInfo profile(const char *openid, const char *follow, const char *email, const char *phone)
{
    const auto text = [](const char *value) {
        return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    };
    UserInfo me;
    me.mpOpenid = text(openid);
    me.mpFollowStatus = text(follow);
    me.email = text(email);
    me.phone = text(phone);
    return me;
}

QDateTime beijing(const QString &text)
{
    // The instant parsed from the ISO text is kept and only its zone changes to Asia/Shanghai, so
    // day counting sees Beijing calendar days.
    return QDateTime::fromString(text, Qt::ISODate).toTimeZone(QTimeZone("Asia/Shanghai"));
}

using DayCounts = QMap<QString, int>; // day → number of dots

// The upcoming rows show the soon window covering the days after today up to and including limit.
// A reminder on 05-10 is in it, while one on 05-11 is out.
const DayKey today(QStringLiteral("2026-05-07"));
const DayKey limit(QStringLiteral("2026-05-10"));

} // namespace

class TestReminderViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the reminders, a keyword and the expected ids in their expected order.
    void pending_data()
    {
        QTest::addColumn<QList<Reminder>>("items");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");

        // A null QString stands for no keyword at all.
        const QString none;
        // Only completed reminders are dropped. Paused ones stay, and so does one with no kind and
        // no date.
        QTest::newRow("completed left out") << QList {reminder(u"a"_s, u"2026-05-07"_s),
            reminder(u"b"_s, u"2026-05-07"_s, u"todo"_s, u"completed"_s),
            reminder(u"c"_s, u""_s, u""_s, u"paused"_s)}
                                            << none << QStringList {u"a"_s, u"c"_s};
        // Dated reminders are sorted by ascending day and placed before the undated ones.
        QTest::newRow("by due day, undated last") << QList {reminder(u"c"_s, u""_s),
            reminder(u"b"_s, u"2026-05-09"_s), reminder(u"a"_s, u"2026-05-07"_s)}
                                                  << none << QStringList {u"a"_s, u"b"_s, u"c"_s};
        // Within one day, and among the undated, the input order is kept. Here y comes before w on
        // 05-07, x before z on 05-08, and u before v without a date, which makes the sort stable.
        QTest::newRow("same day keeps the service's order")
            << QList {reminder(u"x"_s, u"2026-05-08"_s), reminder(u"y"_s, u"2026-05-07"_s),
                   reminder(u"z"_s, u"2026-05-08"_s), reminder(u"w"_s, u"2026-05-07"_s),
                   reminder(u"u"_s, u""_s), reminder(u"v"_s, u""_s)}
            << none << QStringList {u"y"_s, u"w"_s, u"x"_s, u"z"_s, u"u"_s, u"v"_s};
        QList<Reminder> many;
        QStringList manyOrder;
        // Ids r00 to r39, with each index divisible by 3 due on 05-07. That puts 14 reminders on
        // 05-07 and 26 on 05-08, so stability is also checked on a larger input.
        for (int i = 0; i < 40; ++i) {
            const QString id = QStringLiteral("r%1").arg(i, 2, 10, QChar(u'0'));
            many.append(reminder(id, i % 3 == 0 ? u"2026-05-07"_s : u"2026-05-08"_s));
        }
        // The expected order is built by collecting the 05-07 ids in input order and then the
        // 05-08 ids, which is exactly what a stable day sort yields.
        for (const char *day : {"2026-05-07", "2026-05-08"}) {
            for (const Reminder &r : many) {
                if (r.nextDate == QString::fromLatin1(day))
                    manyOrder.append(r.id);
            }
        }
        QTest::newRow("long list keeps the service's order per day") << many << none << manyOrder;
        // f has no nextDate, so it is sorted by its nextFireDate of 05-08. n has both dates and
        // lands on 05-09, showing that nextDate wins over nextFireDate. f stays ahead of d on
        // 05-08 because it comes first in the input.
        Reminder fireOnly = reminder(u"f"_s, u""_s);
        fireOnly.nextFireDate = QStringLiteral("2026-05-08");
        Reminder both = reminder(u"n"_s, u"2026-05-09"_s);
        both.nextFireDate = QStringLiteral("2026-05-01");
        QTest::newRow("next date before next fire date") << QList {both, fireOnly,
            reminder(u"d"_s, u"2026-05-08"_s)} << none << QStringList {u"f"_s, u"d"_s, u"n"_s};
        // Whatever the service sends as a day is ordered as a string, code unit by code unit.
        QTest::newRow("odd due days ordered as strings")
            << QList {reminder(u"nul"_s, QStringLiteral("2026") + QChar(0)),
                   reminder(u"wide"_s, u"\uFF12026"_s), reminder(u"long"_s, u"2026-05-07 09:00"_s),
                   reminder(u"emoji"_s, u"\U0001F382"_s), reminder(u"short"_s, u"2026-5-7"_s),
                   reminder(u"none"_s, u""_s), reminder(u"day"_s, u"2026-05-07"_s),
                   reminder(u"prefix"_s, u"2026-05-0"_s), reminder(u"year"_s, u"2026"_s)}
            << none
            << QStringList {u"year"_s, u"nul"_s, u"prefix"_s, u"day"_s, u"long"_s, u"short"_s,
                   u"none"_s, u"emoji"_s, u"wide"_s};
        // Two reminders are undated and t is due 05-01, so among the matches t always comes first.
        const QList items {titled(u"m"_s, u"Buy Milk"_s), titled(u"c"_s, u"call mom"_s),
            titled(u"t"_s, u"买牛奶 milk tea"_s, u"2026-05-01"_s)};
        // "MILK" matches "Buy Milk" and "milk tea" regardless of case. "牛奶" alone is not needed
        // for t to match.
        QTest::newRow("keyword ignores case") << items << u"MILK"_s << QStringList {u"t"_s, u"m"_s};
        // Spaces, tabs and the ideographic space U+3000 are trimmed from both ends of the keyword.
        // The next row shows that a trailing newline is kept and so matches nothing.
        QTest::newRow("keyword trimmed of spaces and tabs")
            << items << u" \t\u3000Mom \t"_s << QStringList {u"c"_s};
        QTest::newRow("newline is not trimmed") << items << u"mom\n"_s << QStringList {};
        QTest::newRow("Chinese keyword") << items << u"牛奶"_s << QStringList {u"t"_s};
        QTest::newRow("keyword matching nothing") << items << u"xyz"_s << QStringList {};
        // A keyword that trims to empty filters nothing, and the day ordering still applies.
        QTest::newRow("blank keyword shows all")
            << items << u" \t "_s << QStringList {u"t"_s, u"m"_s, u"c"_s};
    }

    void pending()
    {
        QFETCH(QList<Reminder>, items);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        QCOMPARE(idsOf(ReminderViews::pending(items, keyword)), expected);
    }

    // Each expected entry maps a day's text to its number of dots.
    void dots_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<DayCounts>("expected");

        // A day gets one dot per distinct kind, not one per reminder. Two to-dos on 05-07 give a
        // single dot.
        QTest::newRow("same kind same day, one dot") << QList {reminder(u"a"_s, u"2026-05-07"_s),
            reminder(u"b"_s, u"2026-05-07"_s)} << DayCounts {{u"2026-05-07"_s, 1}};
        QTest::newRow("one dot per kind") << QList {reminder(u"a"_s, u"2026-05-07"_s),
            reminder(u"b"_s, u"2026-05-07"_s, u"weekly"_s),
            reminder(u"c"_s, u"2026-05-07"_s, u"health"_s),
            reminder(u"d"_s, u"2026-05-07"_s, u"weekly"_s)}
                                          << DayCounts {{u"2026-05-07"_s, 3}};
        // The two reminders without a kind together add one dot beside the to-do dot, giving 2
        // rather than 3.
        QTest::newRow("no kind adds its own dot") << QList {reminder(u"a"_s, u"2026-05-07"_s),
            reminder(u"b"_s, u"2026-05-07"_s, u""_s), reminder(u"c"_s, u"2026-05-07"_s, u""_s)}
                                                  << DayCounts {{u"2026-05-07"_s, 2}};
        QTest::newRow("days apart, undated none") << QList {reminder(u"a"_s, u"2026-05-07"_s),
            reminder(u"b"_s, u"2026-05-08"_s),
            reminder(u"c"_s, u""_s)} << DayCounts {{u"2026-05-07"_s, 1}, {u"2026-05-08"_s, 1}};
        QTest::newRow("a day coming back later")
            << QList {reminder(u"a"_s, u"2026-05-07"_s), reminder(u"b"_s, u"2026-05-08"_s),
                   reminder(u"c"_s, u"2026-05-07"_s, u"weekly"_s),
                   reminder(u"d"_s, u"2026-05-07"_s), reminder(u"e"_s, u"2026-05-08"_s)}
            << DayCounts {{u"2026-05-07"_s, 2}, {u"2026-05-08"_s, 1}};
        // An empty input yields no days at all, not days with zero dots.
        QTest::newRow("nothing pending") << QList<Reminder> {} << DayCounts {};
    }

    void dots()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(DayCounts, expected);
        // Each dot list is flattened to its size, and every dot must carry the secondaryLabel
        // tint.
        const DayDots dots = ReminderViews::dots(pending);
        DayCounts counts;
        for (auto it = dots.cbegin(); it != dots.cend(); ++it) {
            counts.insert(it.key().text(), int(it.value().size()));
            for (const Tint tint : it.value())
                QCOMPARE(tint, Tint::secondaryLabel);
        }
        QCOMPARE(counts, expected);
    }

    // When two holidays share a date, the first one in the input keeps its name and the later one
    // is ignored.
    void holidayNamesFirstWins()
    {
        const QHash<DayKey, QString> names = ReminderViews::holidayNames({
            holiday(u"2026-05-01"_s, u"劳动节"_s),
            holiday(u"2026-05-01"_s, u"国际劳动节"_s),
            holiday(u"2026-05-02"_s, u"劳动节假期"_s),
        });
        QCOMPARE(names,
            (QHash<DayKey, QString> {
                {DayKey(QStringLiteral("2026-05-01")), QStringLiteral("劳动节")},
                {DayKey(QStringLiteral("2026-05-02")), QStringLiteral("劳动节假期")}}));
    }

    void dueByCount_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<qsizetype>("expected");

        // Reminders due on or before today count, and later days do not. Here 05-06 and 05-07
        // count, giving 2.
        QTest::newRow("yesterday and today count") << QList {reminder(u"a"_s, u"2026-05-06"_s),
            reminder(u"b"_s, u"2026-05-07"_s), reminder(u"c"_s, u"2026-05-08"_s)}
                                                   << qsizetype(2);
        // There is no lower bound: a reminder overdue since the previous year still counts.
        QTest::newRow("long overdue counts")
            << QList {reminder(u"a"_s, u"2025-12-31"_s)} << qsizetype(1);
        QTest::newRow("undated does not count") << QList {reminder(u"a"_s, u""_s)} << qsizetype(0);
        QTest::newRow("nothing pending") << QList<Reminder> {} << qsizetype(0);
    }

    void dueByCount()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(qsizetype, expected);
        QCOMPARE(ReminderViews::dueByCount(pending, today), expected);
    }

    // The groups are overdue (before today), today, and soon (after today through limit). Empty
    // groups are dropped, and so are reminders that are undated or past limit.
    void upcoming_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<QStringList>("expected");

        // old on 04-30 joins the overdue group with y, while later (05-11) and none appear in no
        // group.
        QTest::newRow("each day in its group") << QList {reminder(u"old"_s, u"2026-04-30"_s),
            reminder(u"y"_s, u"2026-05-06"_s), reminder(u"t"_s, u"2026-05-07"_s),
            reminder(u"s1"_s, u"2026-05-08"_s), reminder(u"s3"_s, u"2026-05-10"_s),
            reminder(u"later"_s, u"2026-05-11"_s), reminder(u"none"_s, u""_s)}
                                               << QStringList {u"overdue:已逾期:old,y"_s,
                                                      u"today:今天:t"_s, u"soon:未来 3 天:s1,s3"_s};
        QTest::newRow("no overdue: today first")
            << QList {reminder(u"t"_s, u"2026-05-07"_s), reminder(u"s"_s, u"2026-05-09"_s)}
            << QStringList {u"today:今天:t"_s, u"soon:未来 3 天:s"_s};
        QTest::newRow("only overdue and soon")
            << QList {reminder(u"y"_s, u"2026-05-06"_s), reminder(u"s"_s, u"2026-05-09"_s)}
            << QStringList {u"overdue:已逾期:y"_s, u"soon:未来 3 天:s"_s};
        QTest::newRow("nothing within three days") << QList {reminder(u"later"_s, u"2026-05-11"_s),
            reminder(u"none"_s, u""_s)} << QStringList {};
    }

    void upcoming()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(ReminderViews::upcoming(pending, today, limit)), expected);
    }

    // The three groups carry fixed tints: orange for overdue, primary for today and secondaryLabel
    // for soon.
    void upcomingTints()
    {
        const QList<ReminderGroup> groups = ReminderViews::upcoming(
            {reminder(u"y"_s, u"2026-05-06"_s), reminder(u"t"_s, u"2026-05-07"_s),
                reminder(u"s"_s, u"2026-05-08"_s)},
            today, limit);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).tint, Tint::orange);
        QCOMPARE(groups.at(1).tint, Tint::primary);
        QCOMPARE(groups.at(2).tint, Tint::secondaryLabel);
    }

    // Groups come in a fixed kind order whatever the input order is. Within a group the input
    // order is kept, not the day order, so an undated t1 comes before t2, which is due 05-07.
    void byType_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("kinds in their order")
            << QList {reminder(u"h"_s, u"2026-05-07"_s, u"health"_s),
                   reminder(u"c"_s, u"2026-05-08"_s, u"countdown"_s),
                   reminder(u"w"_s, u"2026-05-09"_s, u"weekly"_s),
                   reminder(u"t1"_s, u""_s, u"todo"_s),
                   reminder(u"b"_s, u"2026-05-20"_s, u"birthday"_s),
                   reminder(u"a"_s, u"2026-06-01"_s, u"annual"_s),
                   reminder(u"t2"_s, u"2026-05-07"_s, u"todo"_s)}
            << QStringList {u"todo:待办:t1,t2"_s, u"birthday:纪念日:b"_s, u"annual:周期:a"_s,
                   u"weekly:星期:w"_s, u"countdown:倒计时:c"_s, u"health:健康:h"_s};
        // A reminder with no kind goes into no group, and kinds with no pending reminders are left
        // out entirely.
        QTest::newRow("no kind, no group; empty kinds left out")
            << QList {reminder(u"h"_s, u"2026-05-07"_s, u"health"_s),
                   reminder(u"x"_s, u"2026-05-07"_s, u""_s),
                   reminder(u"c"_s, u"2026-05-07"_s, u"countdown"_s)}
            << QStringList {u"countdown:倒计时:c"_s, u"health:健康:h"_s};
        QTest::newRow("nothing pending") << QList<Reminder> {} << QStringList {};
    }

    void byType()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(QStringList, expected);
        const QList<ReminderGroup> groups = ReminderViews::byType(pending);
        QCOMPARE(describe(groups), expected);
        for (const ReminderGroup &group : groups)
            QCOMPARE(group.tint, Tint::secondaryLabel);
    }

    void groupsOn_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two to-dos then a weekly")
            << u"2026-05-08"_s << QStringList {u"todo:待办:t1,t2"_s, u"weekly:星期:w"_s};
        QTest::newRow("other day") << u"2026-05-09"_s << QStringList {u"health:健康:h"_s};
        QTest::newRow("day without reminders") << u"2026-05-10"_s << QStringList {};
    }

    // groupsOn matches a reminder by nextDate, or by nextFireDate when it has no nextDate, which
    // is why h shows up on 05-09. The to-do group comes before the weekly group even though w is
    // first in the input, x is dropped for having no kind, and t3 belongs to another day.
    void groupsOn()
    {
        QFETCH(QString, day);
        QFETCH(QStringList, expected);
        Reminder byFireDate = reminder(u"h"_s, u""_s, u"health"_s);
        byFireDate.nextFireDate = QStringLiteral("2026-05-09");
        const QList pending {reminder(u"w"_s, u"2026-05-08"_s, u"weekly"_s),
            reminder(u"t1"_s, u"2026-05-08"_s), reminder(u"x"_s, u"2026-05-08"_s, u""_s),
            reminder(u"t2"_s, u"2026-05-08"_s), reminder(u"t3"_s, u"2026-05-07"_s), byFireDate};
        QCOMPARE(describe(ReminderViews::groupsOn(pending, DayKey(day))), expected);
    }

    // visibleCompleted filters by keyword with the same case and trimming rules as pending, but
    // keeps the input order b, a, c without sorting.
    void visibleCompleted_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no keyword, all in order") << u""_s << QStringList {u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("case differs") << u"REPORT"_s << QStringList {u"b"_s, u"c"_s};
        QTest::newRow("trimmed") << u"\t report "_s << QStringList {u"b"_s, u"c"_s};
        QTest::newRow("no match") << u"电话"_s << QStringList {};
    }

    void visibleCompleted()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        const QList completed {titled(u"b"_s, u"Weekly Report"_s), titled(u"a"_s, u"买菜"_s),
            titled(u"c"_s, u"report to 老板"_s)};
        QCOMPARE(idsOf(ReminderViews::visibleCompleted(completed, keyword)), expected);
    }

    // Only holidays from today through limit are kept, ordered by date, and a shared date keeps
    // the input order. The 05-06 and 05-11 holidays fall outside that range.
    void upcomingHolidays()
    {
        const QList<Holiday> soon = ReminderViews::upcomingHolidays(
            {holiday(u"2026-05-10"_s, u"d3"_s), holiday(u"2026-05-06"_s, u"yesterday"_s),
                holiday(u"2026-05-11"_s, u"d4"_s), holiday(u"2026-05-08"_s, u"d1 first"_s),
                holiday(u"2026-05-07"_s, u"today"_s), holiday(u"2026-05-08"_s, u"d1 second"_s)},
            today, limit);
        QStringList names;
        for (const Holiday &h : soon)
            names.append(h.name);
        QCOMPARE(names, (QStringList {u"today"_s, u"d1 first"_s, u"d1 second"_s, u"d3"_s}));
    }

    // A "YYYY-MM-DD HH:MM:SS" text with no offset is read as UTC. Days are counted on Beijing
    // calendar days, with the registration day itself counting as day 1.
    void daysSince_data()
    {
        QTest::addColumn<QString>("since"); // "<none>" for an absent text
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("expected"); // -1: no result

        const QString utc = QStringLiteral("2026-05-06 23:30:00"); // 07:30 on 05-07 in Beijing
        QTest::newRow("registration day, morning")
            << utc << beijing(u"2026-05-07T07:30:00+08:00"_s) << qint64(1);
        QTest::newRow("registration day, last minute")
            << utc << beijing(u"2026-05-07T23:59:59+08:00"_s) << qint64(1);
        // Crossing Beijing midnight after registering at 07:30 on 05-07 gives day 2.
        QTest::newRow("next day") << utc << beijing(u"2026-05-08T00:00:00+08:00"_s) << qint64(2);
        // From 2026-05-07 to 2027-05-07 is 365 days, and counting the first day as 1 gives 366.
        QTest::newRow("a year on") << utc << beijing(u"2027-05-07T12:00:00+08:00"_s) << qint64(366);
        // ISO texts ending in Z, with or without fractional seconds, are accepted too.
        QTest::newRow("internet date-time")
            << u"2026-05-06T23:30:00Z"_s << beijing(u"2026-05-08T00:00:00+08:00"_s) << qint64(2);
        QTest::newRow("with fractional seconds")
            << u"2026-05-06T23:30:00.250Z"_s << beijing(u"2026-05-08T00:00:00+08:00"_s)
            << qint64(2);
        QTest::newRow("with an offset") << u"2026-05-07T07:30:00+08:00"_s
                                        << beijing(u"2026-05-07T08:00:00+08:00"_s) << qint64(1);
        // A registration time later than now still yields 1, not a negative or zero count.
        QTest::newRow("in the future")
            << u"2026-06-01 00:00:00"_s << beijing(u"2026-05-07T08:00:00+08:00"_s) << qint64(1);
        // An absent text, an empty text, a date without a time, and a date that cannot exist all
        // give no result.
        QTest::newRow("absent") << u"<none>"_s << beijing(u"2026-05-07T08:00:00+08:00"_s)
                                << qint64(-1);
        QTest::newRow("empty") << u""_s << beijing(u"2026-05-07T08:00:00+08:00"_s) << qint64(-1);
        QTest::newRow("date only")
            << u"2026-05-06"_s << beijing(u"2026-05-07T08:00:00+08:00"_s) << qint64(-1);
        QTest::newRow("impossible date")
            << u"2026-02-30 10:00:00"_s << beijing(u"2026-05-07T08:00:00+08:00"_s) << qint64(-1);
    }

    void daysSince()
    {
        QFETCH(QString, since);
        QFETCH(QDateTime, now);
        QFETCH(qint64, expected);
        const std::optional<QString> text
            = since == u"<none>" ? std::nullopt : std::optional<QString>(since);
        const std::optional<qint64> days = ReminderViews::daysSince(text, now);
        // A missing result is mapped to -1, so that it can be compared against the table.
        QCOMPARE(days.value_or(-1), expected);
    }

    // ReminderStore::days reads the time from the installed MockClock. One minute before Beijing
    // midnight it gives 1, and after advancing 60 seconds to 00:00 on 05-08 it gives 2.
    void storeDaysReadsTheDeviceClock()
    {
        const auto clock = MockClock::install(beijing(u"2026-05-07T23:59:00+08:00"_s));
        const std::optional<QString> since = QStringLiteral("2026-05-06 23:30:00");
        QCOMPARE(ReminderStore::days(since), std::optional<qint64>(1));
        clock->advanceSeconds(60);
        QCOMPARE(ReminderStore::days(since), std::optional<qint64>(2));
    }

    void channelBlock_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<std::optional<UserInfo>>("me");
        QTest::addColumn<bool>("isMember");
        // A row expects either no block or the exact message shown to the user.
        QTest::addColumn<QString>("expected"); // empty: not blocked

        const std::optional<UserInfo> ready = profile("o1", "following", "a@b.c", "138");
        const QString wechat = QStringLiteral("请去微信小程序「嘟卡提醒」开通微信提醒");
        const QString email = QStringLiteral("还没填邮箱，请去微信小程序「嘟卡提醒」设置");
        const QString member
            = QStringLiteral("短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员");
        const QString phone = QStringLiteral("还没绑定手机号，请去微信小程序「嘟卡提醒」绑定");

        // Without a profile nothing is blocked, even a text-message channel for a non-member.
        QTest::newRow("no profile blocks nothing")
            << u"sms"_s << std::optional<UserInfo>() << false << u""_s;
        QTest::newRow("wechat ready") << u"wechat"_s << ready << false << u""_s;
        // The WeChat channel needs a follow status of "following" and a non-empty openid.
        // Membership plays no part in it.
        QTest::newRow("wechat not following")
            << u"wechat"_s << std::optional(profile("o1", "unfollowed", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("wechat following, empty openid")
            << u"wechat"_s << std::optional(profile("", "following", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("wechat following, no openid")
            << u"wechat"_s << std::optional(profile(nullptr, "following", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("email set") << u"email"_s << ready << false << u""_s;
        // An email that is empty blocks the same way as one that is absent.
        QTest::newRow("email empty")
            << u"email"_s << std::optional(profile("o1", "following", "", "138")) << true << email;
        QTest::newRow("email absent")
            << u"email"_s << std::optional(profile("o1", "following", nullptr, "138")) << true
            << email;
        // For sms and voice, membership is checked before the phone. A non-member gets the
        // membership message whether or not a phone is set.
        QTest::newRow("sms, non-member with phone") << u"sms"_s << ready << false << member;
        QTest::newRow("voice, non-member without phone")
            << u"voice"_s << std::optional(profile("o1", "following", "a@b.c", nullptr)) << false
            << member;
        // A member is blocked only when the phone is empty or absent.
        QTest::newRow("sms, member without phone")
            << u"sms"_s << std::optional(profile("o1", "following", "a@b.c", "")) << true << phone;
        QTest::newRow("voice, member, phone absent")
            << u"voice"_s << std::optional(profile("o1", "following", "a@b.c", nullptr)) << true
            << phone;
        QTest::newRow("sms, member with phone") << u"sms"_s << ready << true << u""_s;
        // A channel the rules do not know is never blocked, even with an entirely empty profile.
        QTest::newRow("unknown channel")
            << u"fax"_s << std::optional(profile(nullptr, nullptr, nullptr, nullptr)) << false
            << u""_s;
    }

    void channelBlock()
    {
        QFETCH(QString, channel);
        QFETCH(std::optional<UserInfo>, me);
        QFETCH(bool, isMember);
        QFETCH(QString, expected);
        const std::optional<QString> block = MutationRules::channelBlock(channel, me, isMember);
        QCOMPARE(block.value_or(QString()), expected);
        // This also requires that a block is never an empty message, since a present but empty
        // string would fail here.
        QCOMPARE(block.has_value(), !expected.isEmpty());
    }

    // Rows pair a config map with the exact compact JSON bytes it must serialise to.
    void normalisedConfig_data()
    {
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty") << QVariantMap {} << QByteArray("{}");
        QTest::newRow("plain values")
            << QVariantMap {{u"date"_s, u"2026-05-08"_s}, {u"is_lunar"_s, false}, {u"month"_s, 5}}
            << QByteArray(R"({"date":"2026-05-08","is_lunar":false,"month":5})");
        // Both a QVariantList of ints and a QStringList become JSON arrays. The keys appear
        // alphabetically because QJsonObject keeps them sorted.
        QTest::newRow("lists") << QVariantMap {{u"months"_s, QVariantList {1, 3}},
            {u"intervals"_s, QStringList {u"08:00"_s, u"20:00"_s}}}
                               << QByteArray(R"({"intervals":["08:00","20:00"],"months":[1,3]})");
    }

    void normalisedConfig()
    {
        QFETCH(QVariantMap, config);
        QFETCH(QByteArray, expected);
        const QJsonObject object = MutationRules::normalisedConfig(config);
        // Compact output leaves no whitespace, so the byte comparison checks value types as well,
        // for example false rather than "false" and 5 rather than "5".
        QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), expected);
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestReminderViews)
#include "tst_reminderviews.moc"
