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

namespace {

// A reminder due on `due` ("" for none) of kind `type` ("" for none).
Reminder reminder(const QString &id, const QString &due,
    const QString &type = QStringLiteral("todo"), const QString &status = QStringLiteral("active"),
    const QString &title = {})
{
    Reminder r;
    r.id = id;
    r.title = title.isEmpty() ? QStringLiteral("提醒 ") + id : title;
    r.type = reminderTypeFromRawValue(type);
    r.status = status;
    if (!due.isEmpty())
        r.nextDate = due;
    return r;
}

Reminder titled(const QString &id, const QString &title, const QString &due = {})
{
    return reminder(id, due, QStringLiteral("todo"), QStringLiteral("active"), title);
}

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

Holiday holiday(const QString &date, const QString &name)
{
    return {date, name, QStringLiteral("festival")};
}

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
    return QDateTime::fromString(text, Qt::ISODate).toTimeZone(QTimeZone("Asia/Shanghai"));
}

using DayCounts = QMap<QString, int>; // day → number of dots

const QString today = QStringLiteral("2026-05-07");
const QString limit = QStringLiteral("2026-05-10");

} // namespace

class TestReminderViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pending_data()
    {
        QTest::addColumn<QList<Reminder>>("items");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");

        const QString none;
        QTest::newRow("completed left out") << QList {reminder("a", "2026-05-07"),
            reminder("b", "2026-05-07", "todo", "completed"), reminder("c", "", "", "paused")}
                                            << none << QStringList {"a", "c"};
        QTest::newRow("by due day, undated last")
            << QList {reminder("c", ""), reminder("b", "2026-05-09"), reminder("a", "2026-05-07")}
            << none << QStringList {"a", "b", "c"};
        QTest::newRow("same day keeps the service's order") << QList {reminder("x", "2026-05-08"),
            reminder("y", "2026-05-07"), reminder("z", "2026-05-08"), reminder("w", "2026-05-07"),
            reminder("u", ""),
            reminder("v", "")} << none << QStringList {"y", "w", "x", "z", "u", "v"};
        QList<Reminder> many;
        QStringList manyOrder;
        for (int i = 0; i < 40; ++i) {
            const QString id = QStringLiteral("r%1").arg(i, 2, 10, QChar(u'0'));
            many.append(reminder(id, i % 3 == 0 ? "2026-05-07" : "2026-05-08"));
        }
        for (const char *day : {"2026-05-07", "2026-05-08"}) {
            for (const Reminder &r : many) {
                if (r.nextDate == QString::fromLatin1(day))
                    manyOrder.append(r.id);
            }
        }
        QTest::newRow("long list keeps the service's order per day") << many << none << manyOrder;
        Reminder fireOnly = reminder("f", "");
        fireOnly.nextFireDate = QStringLiteral("2026-05-08");
        Reminder both = reminder("n", "2026-05-09");
        both.nextFireDate = QStringLiteral("2026-05-01");
        QTest::newRow("next date before next fire date") << QList {both, fireOnly,
            reminder("d", "2026-05-08")} << none << QStringList {"f", "d", "n"};
        // Whatever the service sends as a day is ordered as a string, code unit by code unit.
        QTest::newRow("odd due days ordered as strings")
            << QList {reminder("nul", QStringLiteral("2026") + QChar(0)),
                   reminder("wide", "\uFF12026"), reminder("long", "2026-05-07 09:00"),
                   reminder("emoji", "\U0001F382"), reminder("short", "2026-5-7"),
                   reminder("none", ""), reminder("day", "2026-05-07"),
                   reminder("prefix", "2026-05-0"), reminder("year", "2026")}
            << none
            << QStringList {
                   "year", "nul", "prefix", "day", "long", "short", "none", "emoji", "wide"};
        const QList items {titled("m", "Buy Milk"), titled("c", "call mom"),
            titled("t", "买牛奶 milk tea", "2026-05-01")};
        QTest::newRow("keyword ignores case") << items << "MILK" << QStringList {"t", "m"};
        QTest::newRow("keyword trimmed of spaces and tabs")
            << items << " \t\u3000Mom \t" << QStringList {"c"};
        QTest::newRow("newline is not trimmed") << items << "mom\n" << QStringList {};
        QTest::newRow("Chinese keyword") << items << "牛奶" << QStringList {"t"};
        QTest::newRow("keyword matching nothing") << items << "xyz" << QStringList {};
        QTest::newRow("blank keyword shows all") << items << " \t " << QStringList {"t", "m", "c"};
    }

    void pending()
    {
        QFETCH(QList<Reminder>, items);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        QCOMPARE(idsOf(ReminderViews::pending(items, keyword)), expected);
    }

    void dots_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<DayCounts>("expected");

        QTest::newRow("same kind same day, one dot") << QList {reminder("a", "2026-05-07"),
            reminder("b", "2026-05-07")} << DayCounts {{"2026-05-07", 1}};
        QTest::newRow("one dot per kind")
            << QList {reminder("a", "2026-05-07"), reminder("b", "2026-05-07", "weekly"),
                   reminder("c", "2026-05-07", "health"), reminder("d", "2026-05-07", "weekly")}
            << DayCounts {{"2026-05-07", 3}};
        QTest::newRow("no kind adds its own dot") << QList {reminder("a", "2026-05-07"),
            reminder("b", "2026-05-07", ""), reminder("c", "2026-05-07", "")}
                                                  << DayCounts {{"2026-05-07", 2}};
        QTest::newRow("days apart, undated none")
            << QList {reminder("a", "2026-05-07"), reminder("b", "2026-05-08"), reminder("c", "")}
            << DayCounts {{"2026-05-07", 1}, {"2026-05-08", 1}};
        QTest::newRow("a day coming back later") << QList {reminder("a", "2026-05-07"),
            reminder("b", "2026-05-08"), reminder("c", "2026-05-07", "weekly"),
            reminder("d", "2026-05-07"),
            reminder("e", "2026-05-08")} << DayCounts {{"2026-05-07", 2}, {"2026-05-08", 1}};
        QTest::newRow("nothing pending") << QList<Reminder> {} << DayCounts {};
    }

    void dots()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(DayCounts, expected);
        const DayDots dots = ReminderViews::dots(pending);
        DayCounts counts;
        for (auto it = dots.cbegin(); it != dots.cend(); ++it) {
            counts.insert(it.key(), int(it.value().size()));
            for (const Tint tint : it.value())
                QCOMPARE(tint, Tint::secondaryLabel);
        }
        QCOMPARE(counts, expected);
    }

    void holidayNamesFirstWins()
    {
        const QHash<QString, QString> names = ReminderViews::holidayNames({
            holiday("2026-05-01", "劳动节"),
            holiday("2026-05-01", "国际劳动节"),
            holiday("2026-05-02", "劳动节假期"),
        });
        QCOMPARE(names,
            (QHash<QString, QString> {{"2026-05-01", "劳动节"}, {"2026-05-02", "劳动节假期"}}));
    }

    void dueByCount_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<qsizetype>("expected");

        QTest::newRow("yesterday and today count") << QList {reminder("a", "2026-05-06"),
            reminder("b", "2026-05-07"), reminder("c", "2026-05-08")}
                                                   << qsizetype(2);
        QTest::newRow("long overdue counts") << QList {reminder("a", "2025-12-31")} << qsizetype(1);
        QTest::newRow("undated does not count") << QList {reminder("a", "")} << qsizetype(0);
        QTest::newRow("nothing pending") << QList<Reminder> {} << qsizetype(0);
    }

    void dueByCount()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(qsizetype, expected);
        QCOMPARE(ReminderViews::dueByCount(pending, today), expected);
    }

    void upcoming_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("each day in its group") << QList {reminder("old", "2026-04-30"),
            reminder("y", "2026-05-06"), reminder("t", "2026-05-07"), reminder("s1", "2026-05-08"),
            reminder("s3", "2026-05-10"), reminder("later", "2026-05-11"), reminder("none", "")}
                                               << QStringList {"overdue:已逾期:old,y",
                                                      "today:今天:t", "soon:未来 3 天:s1,s3"};
        QTest::newRow("no overdue: today first") << QList {reminder("t", "2026-05-07"),
            reminder("s", "2026-05-09")} << QStringList {"today:今天:t", "soon:未来 3 天:s"};
        QTest::newRow("only overdue and soon") << QList {reminder("y", "2026-05-06"),
            reminder("s", "2026-05-09")} << QStringList {"overdue:已逾期:y", "soon:未来 3 天:s"};
        QTest::newRow("nothing within three days")
            << QList {reminder("later", "2026-05-11"), reminder("none", "")} << QStringList {};
    }

    void upcoming()
    {
        QFETCH(QList<Reminder>, pending);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(ReminderViews::upcoming(pending, today, limit)), expected);
    }

    void upcomingTints()
    {
        const QList<ReminderGroup> groups = ReminderViews::upcoming(
            {reminder("y", "2026-05-06"), reminder("t", "2026-05-07"), reminder("s", "2026-05-08")},
            today, limit);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).tint, Tint::orange);
        QCOMPARE(groups.at(1).tint, Tint::primary);
        QCOMPARE(groups.at(2).tint, Tint::secondaryLabel);
    }

    void byType_data()
    {
        QTest::addColumn<QList<Reminder>>("pending");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("kinds in their order")
            << QList {reminder("h", "2026-05-07", "health"),
                   reminder("c", "2026-05-08", "countdown"), reminder("w", "2026-05-09", "weekly"),
                   reminder("t1", "", "todo"), reminder("b", "2026-05-20", "birthday"),
                   reminder("a", "2026-06-01", "annual"), reminder("t2", "2026-05-07", "todo")}
            << QStringList {"todo:待办:t1,t2", "birthday:纪念日:b", "annual:周期:a",
                   "weekly:星期:w", "countdown:倒计时:c", "health:健康:h"};
        QTest::newRow("no kind, no group; empty kinds left out")
            << QList {reminder("h", "2026-05-07", "health"), reminder("x", "2026-05-07", ""),
                   reminder("c", "2026-05-07", "countdown")}
            << QStringList {"countdown:倒计时:c", "health:健康:h"};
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
            << "2026-05-08" << QStringList {"todo:待办:t1,t2", "weekly:星期:w"};
        QTest::newRow("other day") << "2026-05-09" << QStringList {"health:健康:h"};
        QTest::newRow("day without reminders") << "2026-05-10" << QStringList {};
    }

    void groupsOn()
    {
        QFETCH(QString, day);
        QFETCH(QStringList, expected);
        Reminder byFireDate = reminder("h", "", "health");
        byFireDate.nextFireDate = QStringLiteral("2026-05-09");
        const QList pending {reminder("w", "2026-05-08", "weekly"), reminder("t1", "2026-05-08"),
            reminder("x", "2026-05-08", ""), reminder("t2", "2026-05-08"),
            reminder("t3", "2026-05-07"), byFireDate};
        QCOMPARE(describe(ReminderViews::groupsOn(pending, day)), expected);
    }

    void visibleCompleted_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no keyword, all in order") << "" << QStringList {"b", "a", "c"};
        QTest::newRow("case differs") << "REPORT" << QStringList {"b", "c"};
        QTest::newRow("trimmed") << "\t report " << QStringList {"b", "c"};
        QTest::newRow("no match") << "电话" << QStringList {};
    }

    void visibleCompleted()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        const QList completed {
            titled("b", "Weekly Report"), titled("a", "买菜"), titled("c", "report to 老板")};
        QCOMPARE(idsOf(ReminderViews::visibleCompleted(completed, keyword)), expected);
    }

    void upcomingHolidays()
    {
        const QList<Holiday> soon = ReminderViews::upcomingHolidays(
            {holiday("2026-05-10", "d3"), holiday("2026-05-06", "yesterday"),
                holiday("2026-05-11", "d4"), holiday("2026-05-08", "d1 first"),
                holiday("2026-05-07", "today"), holiday("2026-05-08", "d1 second")},
            today, limit);
        QStringList names;
        for (const Holiday &h : soon)
            names.append(h.name);
        QCOMPARE(names, (QStringList {"today", "d1 first", "d1 second", "d3"}));
    }

    void daysSince_data()
    {
        QTest::addColumn<QString>("since"); // "<none>" for an absent text
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("expected"); // -1: no result

        const QString utc = QStringLiteral("2026-05-06 23:30:00"); // 07:30 on 05-07 in Beijing
        QTest::newRow("registration day, morning")
            << utc << beijing("2026-05-07T07:30:00+08:00") << qint64(1);
        QTest::newRow("registration day, last minute")
            << utc << beijing("2026-05-07T23:59:59+08:00") << qint64(1);
        QTest::newRow("next day") << utc << beijing("2026-05-08T00:00:00+08:00") << qint64(2);
        QTest::newRow("a year on") << utc << beijing("2027-05-07T12:00:00+08:00") << qint64(366);
        QTest::newRow("internet date-time")
            << "2026-05-06T23:30:00Z" << beijing("2026-05-08T00:00:00+08:00") << qint64(2);
        QTest::newRow("with fractional seconds")
            << "2026-05-06T23:30:00.250Z" << beijing("2026-05-08T00:00:00+08:00") << qint64(2);
        QTest::newRow("with an offset")
            << "2026-05-07T07:30:00+08:00" << beijing("2026-05-07T08:00:00+08:00") << qint64(1);
        QTest::newRow("in the future")
            << "2026-06-01 00:00:00" << beijing("2026-05-07T08:00:00+08:00") << qint64(1);
        QTest::newRow("absent") << "<none>" << beijing("2026-05-07T08:00:00+08:00") << qint64(-1);
        QTest::newRow("empty") << "" << beijing("2026-05-07T08:00:00+08:00") << qint64(-1);
        QTest::newRow("date only")
            << "2026-05-06" << beijing("2026-05-07T08:00:00+08:00") << qint64(-1);
        QTest::newRow("impossible date")
            << "2026-02-30 10:00:00" << beijing("2026-05-07T08:00:00+08:00") << qint64(-1);
    }

    void daysSince()
    {
        QFETCH(QString, since);
        QFETCH(QDateTime, now);
        QFETCH(qint64, expected);
        const std::optional<QString> text
            = since == u"<none>" ? std::nullopt : std::optional<QString>(since);
        const std::optional<qint64> days = ReminderViews::daysSince(text, now);
        QCOMPARE(days.value_or(-1), expected);
    }

    void storeDaysReadsTheDeviceClock()
    {
        const auto clock = MockClock::install(beijing("2026-05-07T23:59:00+08:00"));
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
        QTest::addColumn<QString>("expected"); // empty: not blocked

        const std::optional<UserInfo> ready = profile("o1", "following", "a@b.c", "138");
        const QString wechat = QStringLiteral("请去微信小程序「嘟卡提醒」开通微信提醒");
        const QString email = QStringLiteral("还没填邮箱，请去微信小程序「嘟卡提醒」设置");
        const QString member
            = QStringLiteral("短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员");
        const QString phone = QStringLiteral("还没绑定手机号，请去微信小程序「嘟卡提醒」绑定");

        QTest::newRow("no profile blocks nothing")
            << "sms" << std::optional<UserInfo>() << false << "";
        QTest::newRow("wechat ready") << "wechat" << ready << false << "";
        QTest::newRow("wechat not following")
            << "wechat" << std::optional(profile("o1", "unfollowed", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("wechat following, empty openid")
            << "wechat" << std::optional(profile("", "following", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("wechat following, no openid")
            << "wechat" << std::optional(profile(nullptr, "following", nullptr, nullptr)) << true
            << wechat;
        QTest::newRow("email set") << "email" << ready << false << "";
        QTest::newRow("email empty")
            << "email" << std::optional(profile("o1", "following", "", "138")) << true << email;
        QTest::newRow("email absent")
            << "email" << std::optional(profile("o1", "following", nullptr, "138")) << true
            << email;
        QTest::newRow("sms, non-member with phone") << "sms" << ready << false << member;
        QTest::newRow("voice, non-member without phone")
            << "voice" << std::optional(profile("o1", "following", "a@b.c", nullptr)) << false
            << member;
        QTest::newRow("sms, member without phone")
            << "sms" << std::optional(profile("o1", "following", "a@b.c", "")) << true << phone;
        QTest::newRow("voice, member, phone absent")
            << "voice" << std::optional(profile("o1", "following", "a@b.c", nullptr)) << true
            << phone;
        QTest::newRow("sms, member with phone") << "sms" << ready << true << "";
        QTest::newRow("unknown channel")
            << "fax" << std::optional(profile(nullptr, nullptr, nullptr, nullptr)) << false << "";
    }

    void channelBlock()
    {
        QFETCH(QString, channel);
        QFETCH(std::optional<UserInfo>, me);
        QFETCH(bool, isMember);
        QFETCH(QString, expected);
        const std::optional<QString> block = MutationRules::channelBlock(channel, me, isMember);
        QCOMPARE(block.value_or(QString()), expected);
        QCOMPARE(block.has_value(), !expected.isEmpty());
    }

    void normalisedConfig_data()
    {
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty") << QVariantMap {} << QByteArray("{}");
        QTest::newRow("plain values") << QVariantMap {{"date", "2026-05-08"}, {"is_lunar", false},
            {"month", 5}} << QByteArray(R"({"date":"2026-05-08","is_lunar":false,"month":5})");
        QTest::newRow("lists") << QVariantMap {{"months", QVariantList {1, 3}},
            {"intervals", QStringList {"08:00", "20:00"}}}
                               << QByteArray(R"({"intervals":["08:00","20:00"],"months":[1,3]})");
    }

    void normalisedConfig()
    {
        QFETCH(QVariantMap, config);
        QFETCH(QByteArray, expected);
        const QJsonObject object = MutationRules::normalisedConfig(config);
        QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), expected);
    }
};

QTEST_GUILESS_MAIN(TestReminderViews)
#include "tst_reminderviews.moc"
