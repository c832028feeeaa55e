// The panel's texts without widgets: short day text, weekday names, the header date, the
// kind table, the complete tooltips, delivery-log lines, the check-in button and the tab labels.
// Registered under a second device time zone, as "today" is Beijing's whatever the computer says.
#include "MockClock.h"

#include "panel/DayText.h"
#include "panel/PanelLabels.h"
#include "panel/PanelMode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Parses an ISO 8601 text that carries its own offset, so each instant is fixed whatever the
// device's zone is; a text that does not parse gives an invalid QDateTime. Latin-1 is enough
// because the texts here are plain ASCII.
QDateTime at(const char *isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate);
}

// Builds a Reminder through its own JSON decoder rather than by hand, with a fixed id, the given
// kind and the given advance time, and takes the decoded value without a check, so every call here
// relies on fromJson accepting the object.
Reminder reminder(
    const QString &type, const QString &due, const QString &time = QStringLiteral("09:00"))
{
    QJsonObject object {
        {u"_id"_s, u"r"_s}, {u"type"_s, type}, {u"advance"_s, QJsonObject {{u"time"_s, time}}}};
    // An empty due leaves next_date out of the object altogether, which is how the "no due day"
    // case of dateLine is made.
    if (!due.isEmpty())
        object.insert(QStringLiteral("next_date"), due);
    return Reminder::fromJson(object).value();
}

} // namespace

// Each pair of slots is data-driven: the _data slot lists the rows and the test slot runs once per
// row, comparing the text functions' output with the expected strings.
class TestPanelText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Today is 2026-05-07 and tomorrow 2026-05-08, passed in by the test slot. Only those two days
    // get a relative word; every other day in the same year, yesterday included, shows as MM-dd,
    // and any other year shows the full date. An empty day gives an empty text.
    void shortDate_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        QTest::newRow("today") << u"2026-05-07"_s << u"今天"_s;
        QTest::newRow("tomorrow") << u"2026-05-08"_s << u"明天"_s;
        QTest::newRow("this year") << u"2026-03-03"_s << u"03-03"_s;
        QTest::newRow("later this year") << u"2026-12-31"_s << u"12-31"_s;
        QTest::newRow("yesterday") << u"2026-05-06"_s << u"05-06"_s;
        QTest::newRow("another year") << u"2027-01-02"_s << u"2027-01-02"_s;
        QTest::newRow("last year") << u"2025-05-07"_s << u"2025-05-07"_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }

    void shortDate()
    {
        QFETCH(QString, day);
        QFETCH(QString, expected);
        // Today and tomorrow are given as arguments here, so this overload needs no clock at all.
        QCOMPARE(DayText::shortDate(DayKey(day), DayKey(QStringLiteral("2026-05-07")),
                     DayKey(QStringLiteral("2026-05-08"))),
            expected);
    }

    // The same rules, but shortDate is called with the day alone and takes today from the
    // installed clock. The rows cross a year boundary: on 12-31 the next day, 2027-01-01, is still
    // "tomorrow", while 2027-01-05 is in another year and keeps its full date.
    void shortDateTakesTodayInBeijing_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        // 23:30 on New Year's Eve in Beijing: tomorrow is already next year.
        const QDateTime newYearsEve = at("2026-12-31T23:30:00+08:00");
        QTest::newRow("today") << newYearsEve << u"2026-12-31"_s << u"今天"_s;
        QTest::newRow("tomorrow, next year") << newYearsEve << u"2027-01-01"_s << u"明天"_s;
        QTest::newRow("later next year") << newYearsEve << u"2027-01-05"_s << u"2027-01-05"_s;
        QTest::newRow("earlier this year") << newYearsEve << u"2026-01-05"_s << u"01-05"_s;
        // 00:30 in Beijing is still the day before in New York.
        const QDateTime earlyMorning = at("2026-05-07T00:30:00+08:00");
        QTest::newRow("just after midnight") << earlyMorning << u"2026-05-07"_s << u"今天"_s;
        QTest::newRow("the day before") << earlyMorning << u"2026-05-06"_s << u"05-06"_s;
    }

    void shortDateTakesTodayInBeijing()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        QFETCH(QString, expected);
        // The handle is kept in a local so the mocked time holds until the row's end.
        const auto clock = MockClock::install(now);
        QCOMPARE(DayText::shortDate(DayKey(day)), expected);
    }

    // A day that does not exist, such as 02-30, and a text that is not a date both give an empty
    // name rather than a guess.
    void weekdayName_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Thursday") << u"2024-12-05"_s << u"周四"_s;
        QTest::newRow("Sunday") << u"2026-05-10"_s << u"周日"_s;
        QTest::newRow("Monday") << u"2026-05-11"_s << u"周一"_s;
        QTest::newRow("Saturday") << u"2026-05-09"_s << u"周六"_s;
        QTest::newRow("not a day") << u"2026-02-30"_s << u""_s;
        QTest::newRow("not a date") << u"soon"_s << u""_s;
    }

    void weekdayName()
    {
        QFETCH(QString, day);
        QFETCH(QString, expected);
        QCOMPARE(DayText::weekdayName(DayKey(day)), expected);
    }

    void headerDateIsBeijings()
    {
        // 16:30 UTC is half past midnight of the next day in Beijing.
        QCOMPARE(DayText::dayText(QStringLiteral("yyyy年M月d日"), at("2026-05-06T16:30:00Z")),
            QStringLiteral("2026年5月7日"));
        // 15:59 UTC is 23:59 in Beijing, one minute before the next day, so the date stays the
        // 9th.
        QCOMPARE(DayText::dayText(QStringLiteral("yyyy年M月d日"), at("2026-12-09T15:59:00Z")),
            QStringLiteral("2026年12月9日"));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");

        const QString ends = QStringLiteral("标记完成");
        const QString repeats = QStringLiteral("完成本次，下次照常提醒");
        QTest::newRow("todo") << u"todo"_s << u"checklist"_s << u"待办"_s << ends;
        QTest::newRow("birthday") << u"birthday"_s << u"gift.fill"_s << u"纪念日"_s << repeats;
        QTest::newRow("annual") << u"annual"_s << u"calendar"_s << u"周期"_s << repeats;
        QTest::newRow("weekly") << u"weekly"_s << u"repeat"_s << u"星期"_s << repeats;
        QTest::newRow("countdown") << u"countdown"_s << u"timer"_s << u"倒计时"_s << ends;
        QTest::newRow("health") << u"health"_s << u"heart.fill"_s << u"健康"_s << repeats;
        QTest::newRow("unknown kind") << u"meeting"_s << u"bell.fill"_s << u"提醒"_s << repeats;
    }

    void kinds()
    {
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        // The "meeting" row checks the fallbacks: whatever the parse gives for a raw value outside
        // the known kinds, the three functions answer with the generic bell, label and repeating
        // tooltip.
        const std::optional<ReminderType> kind = reminderTypeFromRawValue(type);
        QCOMPARE(PanelLabels::typeSymbol(kind), symbol);
        QCOMPARE(PanelLabels::typeLabel(kind), label);
        QCOMPARE(PanelLabels::completeTooltip(kind), tooltip);
    }

    // The day text and the time are joined by two spaces; a reminder with no due day shows only
    // its time.
    void dateLine_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");

        QTest::newRow("today") << u"2026-05-07"_s << u"07:45"_s << u"今天  07:45"_s;
        QTest::newRow("tomorrow") << u"2026-05-08"_s << u"09:00"_s << u"明天  09:00"_s;
        QTest::newRow("this year") << u"2026-03-03"_s << u"18:00"_s << u"03-03  18:00"_s;
        QTest::newRow("another year") << u"2027-01-02"_s << u"09:00"_s << u"2027-01-02  09:00"_s;
        QTest::newRow("no due day") << u""_s << u"09:30"_s << u"09:30"_s;
    }

    void dateLine()
    {
        QFETCH(QString, due);
        QFETCH(QString, time);
        QFETCH(QString, expected);
        QCOMPARE(PanelLabels::dateLine(reminder(QStringLiteral("todo"), due, time),
                     DayKey(QStringLiteral("2026-05-07")), DayKey(QStringLiteral("2026-05-08"))),
            expected);
    }

    // A result may be a bare bool or an object with a success field. A channel with no result at
    // all does not count as failed: in "all delivered", sms and voice have no results and the
    // failure text is empty. In "two failed", the failure text names email before sms, unlike the
    // order of the channels list.
    void logLines_data()
    {
        QTest::addColumn<QJsonObject>("log");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("failure");

        // 01:00 UTC is 09:00 in Beijing.
        const QJsonObject base {{u"_id"_s, u"l"_s}, {u"reminder_title"_s, u"交房租"_s},
            {u"sent_at"_s, u"2026-05-06T01:00:00Z"_s}};
        QJsonObject all = base;
        all.insert(u"channels"_s, QJsonArray {u"wechat"_s, u"email"_s, u"sms"_s, u"voice"_s});
        all.insert(u"results"_s, QJsonObject {{u"wechat"_s, true}, {u"email"_s, true}});
        QTest::newRow("all delivered") << all << u"05-06 09:00  微信、邮件、短信、电话"_s << u""_s;
        QJsonObject some = base;
        some.insert(u"channels"_s, QJsonArray {u"wechat"_s, u"sms"_s, u"email"_s});
        some.insert(u"results"_s,
            QJsonObject {{u"wechat"_s, true}, {u"sms"_s, QJsonObject {{u"success"_s, false}}},
                {u"email"_s, false}});
        QTest::newRow("two failed")
            << some << u"05-06 09:00  微信、短信、邮件"_s << u"邮件、短信 发送失败"_s;
        QJsonObject none = base;
        QTest::newRow("no channels") << none << u"05-06 09:00"_s << u""_s;
    }

    void logLines()
    {
        QFETCH(QJsonObject, log);
        QFETCH(QString, subtitle);
        QFETCH(QString, failure);
        const SendLog decoded = SendLog::fromJson(log).value();
        QCOMPARE(PanelLabels::logSubtitle(decoded), subtitle);
        QCOMPARE(PanelLabels::logFailure(decoded), failure);
    }

    // A check-in not yet made shows today's points range; once checked in, the title shows the
    // streak and the tooltip shows the streak and total points, and the range no longer appears.
    void checkin_data()
    {
        QTest::addColumn<CheckinInfo>("info");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("not yet") << CheckinInfo {.points = 40,
            .streak = 2,
            .todayMin = 5,
            .todayMax = 20} << u"flame.fill"_s
                                 << u"签到"_s << u"签到可得 5~20 积分"_s;
        QTest::newRow("checked in") << CheckinInfo {.points = 40,
            .streak = 3,
            .checkedToday = true,
            .todayMin = 5,
            .todayMax = 20} << u"checkmark.seal.fill"_s
                                    << u"3 天"_s << u"今天已签到，连续 3 天 · 40 积分"_s;
    }

    void checkin()
    {
        QFETCH(CheckinInfo, info);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(QString, tooltip);
        QCOMPARE(PanelLabels::checkinSymbol(info), symbol);
        QCOMPARE(PanelLabels::checkinTitle(info), title);
        QCOMPARE(PanelLabels::checkinTooltip(info), tooltip);
    }

    // Each mode round-trips through its raw value, which is also its tab label, and the labels
    // come in the order of allPanelModes. A label that is not a mode gives nullopt.
    void modes()
    {
        QStringList labels;
        for (const PanelMode mode : allPanelModes) {
            labels.append(rawValue(mode));
            QCOMPARE(panelModeFromRawValue(rawValue(mode)), std::optional(mode));
        }
        QCOMPARE(labels, (QStringList {u"日历"_s, u"全部"_s, u"已完成"_s, u"记录"_s}));
        QCOMPARE(panelModeFromRawValue(u"月历"), std::nullopt);
    }
};

// These functions need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPanelText)
#include "tst_paneltext.moc"
