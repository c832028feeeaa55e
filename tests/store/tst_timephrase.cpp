// The day and time words of a quick-add line, read in China time from a fixed instant, row by
// row: what is understood, what is left of the title and what the chip says.
#include "store/TimePhrase.h"

#include <QTest>
#include <QTimeZone>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

namespace {

// The trailing Z makes each parsed value a UTC instant, so the constants below name fixed moments
// that do not depend on the machine's own zone.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

// China time is UTC+8: these are the China times named.
const QDateTime tuesday10 = utc(u"2026-05-05T02:00:00Z"_s); // 周二 5月5日 10:00
const QDateTime thursday10 = utc(u"2026-05-07T02:00:00Z"_s); // 周四 5月7日 10:00
const QDateTime thursday21 = utc(u"2026-05-07T13:00:00Z"_s); // 周四 5月7日 21:00
// This instant and the next straddle China midnight by two minutes. 15:59Z plus 8 hours is 23:59
// on 7 May, and 16:01Z plus 8 hours is 00:01 on 8 May, though both are still 7 May in UTC.
const QDateTime thursday2359 = utc(u"2026-05-07T15:59:00Z"_s); // 周四 5月7日 23:59
const QDateTime friday0001 = utc(u"2026-05-07T16:01:00Z"_s); // 周五 5月8日 00:01
const QDateTime sunday10 = utc(u"2026-05-10T02:00:00Z"_s); // 周日 5月10日 10:00
// Set on the last day of a month, so a day after it must roll over into February.
const QDateTime january31 = utc(u"2026-01-31T02:00:00Z"_s); // 周六 1月31日 10:00
// 14:00Z plus 8 hours is 22:00 on 31 December, so the rows using it cross into 2027.
const QDateTime newYearsEve22 = utc(u"2026-12-31T14:00:00Z"_s); // 周四 12月31日 22:00

} // namespace

class TestTimePhrase final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the typed line and the instant it is read at. It then expects the title left
    // after the time words are taken out, the day as yyyy-MM-dd and the time as HH:mm (either may
    // be empty for none), and the chip text.
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("day"); // "" for none
        QTest::addColumn<QString>("time"); // "" for none
        QTest::addColumn<QString>("understood");

        // Values are streamed in the order the columns were added above, so the parameter order
        // must stay the same as the addColumn calls.
        const auto row
            = [](const char *name, const QString &text, const QDateTime &now, const QString &title,
                  const QString &day, const QString &time, const QString &understood) {
                  QTest::newRow(name) << text << now << title << day << time << understood;
              };
        // A row where nothing is read: the title is the text unchanged, and the day, time and chip
        // are all empty. It is always read at Thursday 10:00.
        const auto unread = [](const char *name, const QString &text) {
            QTest::newRow(name) << text << thursday10 << text << QString() << QString()
                                << QString();
        };

        // The lines the field is made for.
        row("明天下午3点", u"明天下午3点 交报告"_s, thursday10, u"交报告"_s, u"2026-05-08"_s,
            u"15:00"_s, u"明天 15:00"_s);
        // Read on Tuesday 5 May, 周五 is three days ahead, so it is 2026-05-08. The chip spells out
        // the date and weekday, while the same words read on Thursday give 明天 (see the full-width
        // colon row).
        row("周五 9:30, three days ahead", u"周五 9:30 开会"_s, tuesday10, u"开会"_s,
            u"2026-05-08"_s, u"09:30"_s, u"5月8日 周五 09:30"_s);
        // A day count keeps its count in the chip and adds the date: 7 May plus 3 days gives
        // 5月10日.
        row("3天后", u"3天后 续费"_s, thursday10, u"续费"_s, u"2026-05-10"_s, {},
            u"3天后（5月10日）"_s);
        row("今晚8点, only time words", u"今晚8点"_s, thursday10, u"今晚8点"_s, u"2026-05-07"_s,
            u"20:00"_s, u"今天 20:00"_s);
        // At 21:00, 8 pm tonight has already passed but stays today. A bare time that has passed
        // moves to tomorrow instead (see "time passed").
        row("今晚8点 at 21:00 stays today", u"今晚8点 看电影"_s, thursday21, u"看电影"_s,
            u"2026-05-07"_s, u"20:00"_s, u"今天 20:00"_s);

        // Named days, and month and year ends.
        row("明天 on 1月31日", u"明天 开会"_s, january31, u"开会"_s, u"2026-02-01"_s, {},
            u"明天"_s);
        row("明天 on 12月31日", u"明天 开会"_s, newYearsEve22, u"开会"_s, u"2027-01-01"_s, {},
            u"明天"_s);
        // 2 January has already gone by on 31 December, so it goes to next year. Being two days
        // ahead, its chip reads 后天.
        row("1月2日 on 12月31日 is next year", u"1月2日 聚餐"_s, newYearsEve22, u"聚餐"_s,
            u"2027-01-02"_s, {}, u"后天"_s);
        row("12月31日 ahead this year", u"十二月三十一日 跨年"_s, thursday10, u"跨年"_s,
            u"2026-12-31"_s, {}, u"12月31日 周四"_s);
        row("M月D号", u"5月20号 纪念日"_s, thursday10, u"纪念日"_s, u"2026-05-20"_s, {},
            u"5月20日 周三"_s);
        row("大后天", u"大后天出差"_s, thursday10, u"出差"_s, u"2026-05-10"_s, {},
            u"5月10日 周日"_s);
        row("今日", u"今日 复盘"_s, thursday10, u"复盘"_s, u"2026-05-07"_s, {}, u"今天"_s);
        // Two days ahead is shown as 后天 rather than as a count with a date.
        row("两天后 is 后天", u"两天后取快递"_s, thursday10, u"取快递"_s, u"2026-05-09"_s, {},
            u"后天"_s);
        // 7 May plus 30 days: 24 days end May, and 6 more give 2026-06-06.
        row("三十天以后", u"三十天以后 续费"_s, thursday10, u"续费"_s, u"2026-06-06"_s, {},
            u"30天后（6月6日）"_s);

        // Days of the week.
        row("周四 on a Thursday, time passed", u"周四 9:00 例会"_s, thursday10, u"例会"_s,
            u"2026-05-14"_s, u"09:00"_s, u"5月14日 周四 09:00"_s);
        row("周四 on a Thursday, time ahead", u"周四 11:00 例会"_s, thursday10, u"例会"_s,
            u"2026-05-07"_s, u"11:00"_s, u"今天 11:00"_s);
        row("周四 on a Thursday, no time", u"周四 例会"_s, thursday10, u"例会"_s, u"2026-05-07"_s,
            {}, u"今天"_s);
        row("星期天", u"星期天爬山"_s, thursday10, u"爬山"_s, u"2026-05-10"_s, {},
            u"5月10日 周日"_s);
        // 下周日 read on Thursday 7 May is 17 May, not the coming Sunday, 10 May.
        row("下周日", u"下周日 爬山"_s, thursday10, u"爬山"_s, u"2026-05-17"_s, {},
            u"5月17日 周日"_s);
        // Read on Sunday 10 May, 下礼拜一 is the very next day, 11 May.
        row("下礼拜一 on a Sunday is tomorrow", u"下礼拜一 交周报"_s, sunday10, u"交周报"_s,
            u"2026-05-11"_s, {}, u"明天"_s);

        // Times alone: today while ahead, else tomorrow.
        row("time ahead", u"11:30 午饭"_s, thursday10, u"午饭"_s, u"2026-05-07"_s, u"11:30"_s,
            u"今天 11:30"_s);
        row("time passed", u"8:00 跑步"_s, thursday10, u"跑步"_s, u"2026-05-08"_s, u"08:00"_s,
            u"明天 08:00"_s);
        row("full-width colon", u"周五 9：30 开会"_s, thursday10, u"开会"_s, u"2026-05-08"_s,
            u"09:30"_s, u"明天 09:30"_s);
        row("full-width digits", u"开会 １５：４５"_s, thursday10, u"开会"_s, u"2026-05-07"_s,
            u"15:45"_s, u"今天 15:45"_s);
        row("H点半", u"下午三点半开会"_s, thursday10, u"开会"_s, u"2026-05-07"_s, u"15:30"_s,
            u"今天 15:30"_s);
        row("H点M分", u"十一点二十分 交表"_s, thursday10, u"交表"_s, u"2026-05-07"_s, u"11:20"_s,
            u"今天 11:20"_s);
        // With no part of the day, 3点 is 03:00. That has passed at 10:00, so the time falls on
        // tomorrow.
        row("H点MM", u"3点05 吃药"_s, thursday10, u"吃药"_s, u"2026-05-08"_s, u"03:05"_s,
            u"明天 03:05"_s);
        row("H点一刻", u"明天 十点一刻 面试"_s, thursday10, u"面试"_s, u"2026-05-08"_s, u"10:15"_s,
            u"明天 10:15"_s);
        // 钟 makes a Chinese-numeral hour a time. Without it, 三点 alone is left unread (see "a bare
        // Chinese hour").
        row("H点钟", u"三点钟 开会"_s, thursday10, u"开会"_s, u"2026-05-08"_s, u"03:00"_s,
            u"明天 03:00"_s);
        row("Chinese numerals with a part of the day", u"晚上十点二十 睡觉"_s, thursday10,
            u"睡觉"_s, u"2026-05-07"_s, u"22:20"_s, u"今天 22:20"_s);
        row("spaces between the words", u"明天 下午 3点 交报告"_s, thursday10, u"交报告"_s,
            u"2026-05-08"_s, u"15:00"_s, u"明天 15:00"_s);
        row("part of the day with a colon time", u"下午3:30 会议"_s, thursday10, u"会议"_s,
            u"2026-05-07"_s, u"15:30"_s, u"今天 15:30"_s);
        row("中午12点", u"中午12点 吃饭"_s, thursday10, u"吃饭"_s, u"2026-05-07"_s, u"12:00"_s,
            u"今天 12:00"_s);
        // At noon, 1点 is read as 13:00, while 中午12点 stays 12:00.
        row("中午1点", u"中午1点 午睡"_s, thursday10, u"午睡"_s, u"2026-05-07"_s, u"13:00"_s,
            u"今天 13:00"_s);
        row("凌晨 passed is tomorrow", u"凌晨2点 看球"_s, thursday10, u"看球"_s, u"2026-05-08"_s,
            u"02:00"_s, u"明天 02:00"_s);
        row("明早", u"明早 7点 晨跑"_s, thursday10, u"晨跑"_s, u"2026-05-08"_s, u"07:00"_s,
            u"明天 07:00"_s);
        // A part of the day with no hour still sets the day, but it is left in the title, since no
        // time can be taken from it.
        row("明晚 without a time stays in the title", u"明晚 看电影"_s, thursday10,
            u"明晚 看电影"_s, u"2026-05-08"_s, {}, u"明天"_s);
        row("part of the day without a time stays", u"明天下午 交报告"_s, thursday10,
            u"下午 交报告"_s, u"2026-05-08"_s, {}, u"明天"_s);

        // D号 alone.
        row("D号 ahead this month", u"15号 交房租"_s, thursday10, u"交房租"_s, u"2026-05-15"_s, {},
            u"5月15日 周五"_s);
        // The 3rd of May has passed on 7 May, so 3号 means 3 June.
        row("D号 past is next month", u"3号 交房租"_s, thursday10, u"交房租"_s, u"2026-06-03"_s, {},
            u"6月3日 周三"_s);
        row("D号 with a time", u"二十号下午2点 体检"_s, thursday10, u"体检"_s, u"2026-05-20"_s,
            u"14:00"_s, u"5月20日 周三 14:00"_s);

        // Where the words sit in the title.
        row("words in the middle", u"交报告 明天下午3点 之前"_s, thursday10, u"交报告 之前"_s,
            u"2026-05-08"_s, u"15:00"_s, u"明天 15:00"_s);
        row("words at the end, glued", u"交报告明天"_s, thursday10, u"交报告"_s, u"2026-05-08"_s,
            {}, u"明天"_s);
        // Only the day word is taken; 到 stays with the place after it.
        row("到 before a place is no range", u"明天到北京"_s, thursday10, u"到北京"_s,
            u"2026-05-08"_s, {}, u"明天"_s);
        // Only the first day phrase is read. The later 后天 is left in the title as typed.
        row("a later phrase stays", u"明天 开会 后天 交报告"_s, thursday10, u"开会 后天 交报告"_s,
            u"2026-05-08"_s, {}, u"明天"_s);
        row("only time words keep the text", u"明天 下午 3点"_s, thursday10, u"明天 下午 3点"_s,
            u"2026-05-08"_s, u"15:00"_s, u"明天 15:00"_s);

        // China's midnight, whatever the device's zone.
        row("明天 a minute before midnight", u"明天 早会"_s, thursday2359, u"早会"_s,
            u"2026-05-08"_s, {}, u"明天"_s);
        row("明天 a minute after midnight", u"明天 早会"_s, friday0001, u"早会"_s, u"2026-05-09"_s,
            {}, u"明天"_s);
        // At 23:59 on Thursday, 9:00 has passed, so it is Friday the 8th. At 00:01 Friday (next
        // row), 9:00 is still ahead, so it is that same Friday, shown as 今天.
        row("time a minute before midnight", u"9:00 早会"_s, thursday2359, u"早会"_s,
            u"2026-05-08"_s, u"09:00"_s, u"明天 09:00"_s);
        row("time a minute after midnight", u"9:00 早会"_s, friday0001, u"早会"_s, u"2026-05-08"_s,
            u"09:00"_s, u"今天 09:00"_s);
        row("周五 a minute after midnight", u"周五 早会"_s, friday0001, u"早会"_s, u"2026-05-08"_s,
            {}, u"今天"_s);

        // Nothing understood: the text stays exactly as typed.
        unread("no time words", u"  买菜  做饭 "_s);
        unread("a count of things", u"买3个苹果"_s);
        // Dates that do not exist are refused outright, not moved to a nearby day.
        unread("2月30日 does not exist", u"2月30日 交报告"_s);
        unread("4月31日 does not exist", u"4月31日 交报告"_s);
        unread("2月29日 not in 2026", u"2月29日 交报告"_s);
        unread("晚上12点 is refused", u"晚上12点 睡觉"_s);
        unread("an hour outside its part of the day", u"晚上3点 睡觉"_s);
        unread("24点", u"24点 睡觉"_s);
        unread("minutes past 59", u"9:75 开会"_s);
        // A single digit after 点 is not read as minutes, unlike 3点05.
        unread("3点5 is no time", u"3点5 开会"_s);
        unread("a bare Chinese hour", u"三点开会"_s);
        unread("早一点", u"早一点出门"_s);
        unread("last week", u"上周五的会议纪要"_s);
        unread("every week", u"每周五 开会"_s);
        unread("every day", u"每天下午3点 吃药"_s);
        unread("a line number", u"坐3号线"_s);
        unread("a three-day tour", u"订3日游"_s);
        unread("D号 glued to a word", u"买15号的票"_s);
        // Any range of times or days leaves the whole line unread, not just its first end.
        unread("a range of times", u"10:00-11:00 开会"_s);
        unread("a range of days", u"周一~周五 打卡"_s);
        unread("a range in words", u"下午3点半到5点 开会"_s);
        unread("a time with seconds", u"12:30:45 开会"_s);
        unread("a year", u"2026年5月8日 开会"_s);
        unread("a version", u"升级到v3:30"_s);
        unread("too many days", u"100天后 纪念日"_s);
        unread("a part of the day alone", u"下午 开会"_s);
        unread("a week of weather", u"看一周天气"_s);
        unread("empty", QString());
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(QString, title);
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(QString, understood);

        // The expected values are checked against the reading field by field.
        const TimePhrase::Reading reading = TimePhrase::read(text, now);
        QCOMPARE(reading.title, title);
        // An absent day is compared through a default DayKey's text. The next check tests presence
        // on its own, so the result does not hang on what that text is.
        QCOMPARE(reading.day.value_or(DayKey()).text(), day);
        QCOMPARE(reading.day.has_value(), !day.isEmpty());
        // An empty time column expects no time; otherwise the HH:mm text is parsed for the
        // comparison.
        QCOMPARE(reading.time,
            time.isEmpty() ? std::nullopt : std::optional(QTime::fromString(time, u"HH:mm")));
        QCOMPARE(reading.understood, understood);
    }

    // The same instant in any zone is the same China moment.
    void nowInAnyZone()
    {
        // In New York this instant still falls on 7 May, while in China it is already Friday the
        // 8th. The reading must come out the same and name 9 May as tomorrow.
        const QDateTime newYork = friday0001.toTimeZone(QTimeZone("America/New_York"));
        QCOMPARE(newYork.date(), QDate(2026, 5, 7));
        QVERIFY(TimePhrase::read(u"明天 早会"_s, newYork)
            == TimePhrase::read(u"明天 早会"_s, friday0001));
        QCOMPARE(TimePhrase::read(u"明天 早会"_s, newYork).day, DayKey(u"2026-05-09"_s));
    }
};

// The entry point runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(TestTimePhrase)
#include "tst_timephrase.moc"
