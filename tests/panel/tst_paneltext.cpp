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

namespace {

QDateTime at(const char *isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate);
}

Reminder reminder(
    const QString &type, const QString &due, const QString &time = QStringLiteral("09:00"))
{
    QJsonObject object {{"_id", "r"}, {"type", type}, {"advance", QJsonObject {{"time", time}}}};
    if (!due.isEmpty())
        object.insert(QStringLiteral("next_date"), due);
    return Reminder::fromJson(object).value();
}

} // namespace

class TestPanelText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortDate_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        QTest::newRow("today") << "2026-05-07"
                               << "今天";
        QTest::newRow("tomorrow") << "2026-05-08"
                                  << "明天";
        QTest::newRow("this year") << "2026-03-03"
                                   << "03-03";
        QTest::newRow("later this year") << "2026-12-31"
                                         << "12-31";
        QTest::newRow("yesterday") << "2026-05-06"
                                   << "05-06";
        QTest::newRow("another year") << "2027-01-02"
                                      << "2027-01-02";
        QTest::newRow("last year") << "2025-05-07"
                                   << "2025-05-07";
        QTest::newRow("empty") << ""
                               << "";
    }

    void shortDate()
    {
        QFETCH(QString, day);
        QFETCH(QString, expected);
        QCOMPARE(
            DayText::shortDate(day, QStringLiteral("2026-05-07"), QStringLiteral("2026-05-08")),
            expected);
    }

    void shortDateTakesTodayInBeijing_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        // 23:30 on New Year's Eve in Beijing: tomorrow is already next year.
        const QDateTime newYearsEve = at("2026-12-31T23:30:00+08:00");
        QTest::newRow("today") << newYearsEve << "2026-12-31"
                               << "今天";
        QTest::newRow("tomorrow, next year") << newYearsEve << "2027-01-01"
                                             << "明天";
        QTest::newRow("later next year") << newYearsEve << "2027-01-05"
                                         << "2027-01-05";
        QTest::newRow("earlier this year") << newYearsEve << "2026-01-05"
                                           << "01-05";
        // 00:30 in Beijing is still the day before in New York.
        const QDateTime earlyMorning = at("2026-05-07T00:30:00+08:00");
        QTest::newRow("just after midnight") << earlyMorning << "2026-05-07"
                                             << "今天";
        QTest::newRow("the day before") << earlyMorning << "2026-05-06"
                                        << "05-06";
    }

    void shortDateTakesTodayInBeijing()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        QFETCH(QString, expected);
        const auto clock = MockClock::install(now);
        QCOMPARE(DayText::shortDate(day), expected);
    }

    void weekdayName_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Thursday") << "2024-12-05"
                                  << "周四";
        QTest::newRow("Sunday") << "2026-05-10"
                                << "周日";
        QTest::newRow("Monday") << "2026-05-11"
                                << "周一";
        QTest::newRow("Saturday") << "2026-05-09"
                                  << "周六";
        QTest::newRow("not a day") << "2026-02-30"
                                   << "";
        QTest::newRow("not a date") << "soon"
                                    << "";
    }

    void weekdayName()
    {
        QFETCH(QString, day);
        QFETCH(QString, expected);
        QCOMPARE(DayText::weekdayName(day), expected);
    }

    void headerDateIsBeijings()
    {
        // 16:30 UTC is half past midnight of the next day in Beijing.
        QCOMPARE(DayText::dayText(QStringLiteral("yyyy年M月d日"), at("2026-05-06T16:30:00Z")),
            QStringLiteral("2026年5月7日"));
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
        QTest::newRow("todo") << "todo"
                              << "checklist"
                              << "待办" << ends;
        QTest::newRow("birthday") << "birthday"
                                  << "gift.fill"
                                  << "纪念日" << repeats;
        QTest::newRow("annual") << "annual"
                                << "calendar"
                                << "周期" << repeats;
        QTest::newRow("weekly") << "weekly"
                                << "repeat"
                                << "星期" << repeats;
        QTest::newRow("countdown") << "countdown"
                                   << "timer"
                                   << "倒计时" << ends;
        QTest::newRow("health") << "health"
                                << "heart.fill"
                                << "健康" << repeats;
        QTest::newRow("unknown kind") << "meeting"
                                      << "bell.fill"
                                      << "提醒" << repeats;
    }

    void kinds()
    {
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        const std::optional<ReminderType> kind = reminderTypeFromRawValue(type);
        QCOMPARE(PanelLabels::typeSymbol(kind), symbol);
        QCOMPARE(PanelLabels::typeLabel(kind), label);
        QCOMPARE(PanelLabels::completeTooltip(kind), tooltip);
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");

        QTest::newRow("today") << "2026-05-07"
                               << "07:45"
                               << "今天  07:45";
        QTest::newRow("tomorrow") << "2026-05-08"
                                  << "09:00"
                                  << "明天  09:00";
        QTest::newRow("this year") << "2026-03-03"
                                   << "18:00"
                                   << "03-03  18:00";
        QTest::newRow("another year") << "2027-01-02"
                                      << "09:00"
                                      << "2027-01-02  09:00";
        QTest::newRow("no due day") << ""
                                    << "09:30"
                                    << "09:30";
    }

    void dateLine()
    {
        QFETCH(QString, due);
        QFETCH(QString, time);
        QFETCH(QString, expected);
        QCOMPARE(PanelLabels::dateLine(reminder(QStringLiteral("todo"), due, time),
                     QStringLiteral("2026-05-07"), QStringLiteral("2026-05-08")),
            expected);
    }

    void logLines_data()
    {
        QTest::addColumn<QJsonObject>("log");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("failure");

        // 01:00 UTC is 09:00 in Beijing.
        const QJsonObject base {
            {"_id", "l"}, {"reminder_title", "交房租"}, {"sent_at", "2026-05-06T01:00:00Z"}};
        QJsonObject all = base;
        all.insert("channels", QJsonArray {"wechat", "email", "sms", "voice"});
        all.insert("results", QJsonObject {{"wechat", true}, {"email", true}});
        QTest::newRow("all delivered") << all << "05-06 09:00  微信、邮件、短信、电话"
                                       << "";
        QJsonObject some = base;
        some.insert("channels", QJsonArray {"wechat", "sms", "email"});
        some.insert("results",
            QJsonObject {
                {"wechat", true}, {"sms", QJsonObject {{"success", false}}}, {"email", false}});
        QTest::newRow("two failed") << some << "05-06 09:00  微信、短信、邮件"
                                    << "邮件、短信 发送失败";
        QJsonObject none = base;
        QTest::newRow("no channels") << none << "05-06 09:00"
                                     << "";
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

    void checkin_data()
    {
        QTest::addColumn<CheckinInfo>("info");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("not yet") << CheckinInfo {.points = 40,
            .streak = 2,
            .todayMin = 5,
            .todayMax = 20} << "flame.fill"
                                 << "签到"
                                 << "签到可得 5~20 积分";
        QTest::newRow("checked in") << CheckinInfo {.points = 40,
            .streak = 3,
            .checkedToday = true,
            .todayMin = 5,
            .todayMax = 20} << "checkmark.seal.fill"
                                    << "3 天"
                                    << "今天已签到，连续 3 天 · 40 积分";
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

    void modes()
    {
        QStringList labels;
        for (const PanelMode mode : allPanelModes) {
            labels.append(rawValue(mode));
            QCOMPARE(panelModeFromRawValue(rawValue(mode)), std::optional(mode));
        }
        QCOMPARE(labels, (QStringList {"日历", "全部", "已完成", "记录"}));
        QCOMPARE(panelModeFromRawValue(u"月历"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPanelText)
#include "tst_paneltext.moc"
