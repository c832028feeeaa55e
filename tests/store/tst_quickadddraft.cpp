// The to-do a quick-add line becomes, from what its day and time words were read as.
#include "store/QuickAddDraft.h"

#include <QTest>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

namespace {
const DayKey today(u"2026-05-07"_s);
} // namespace

class TestQuickAddDraft final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void from_data()
    {
        QTest::addColumn<QString>("title"); // the reading's
        QTest::addColumn<QString>("day"); // the reading's; "" for none
        QTest::addColumn<QString>("time"); // the reading's; "" for none
        QTest::addColumn<QString>("date"); // the draft's
        QTest::addColumn<QString>("at"); // the draft's

        QTest::newRow("no words: today at 09:00")
            << u"买牛奶"_s << QString() << QString() << u"2026-05-07"_s << u"09:00"_s;
        QTest::newRow("day and time")
            << u"交报告"_s << u"2026-05-08"_s << u"15:00"_s << u"2026-05-08"_s << u"15:00"_s;
        QTest::newRow("a day alone keeps 09:00")
            << u"续费"_s << u"2026-05-10"_s << QString() << u"2026-05-10"_s << u"09:00"_s;
        QTest::newRow("minutes kept, zero-padded")
            << u"开会"_s << u"2026-05-07"_s << u"07:05"_s << u"2026-05-07"_s << u"07:05"_s;
        // Only the reading's day counts, even one before `today`.
        QTest::newRow("the reading's day over today")
            << u"看电影"_s << u"2026-05-06"_s << u"20:00"_s << u"2026-05-06"_s << u"20:00"_s;
    }

    void from()
    {
        QFETCH(QString, title);
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(QString, date);
        QFETCH(QString, at);
        TimePhrase::Reading reading {.title = title};
        if (!day.isEmpty())
            reading.day = DayKey(day);
        if (!time.isEmpty())
            reading.time = QTime::fromString(time, u"HH:mm");

        const ReminderDraft draft = QuickAddDraft::from(reading, today);

        QCOMPARE(draft.title, title);
        QCOMPARE(draft.type, ReminderType::todo);
        QCOMPARE(draft.config, (QVariantMap {{ReminderConfigKeys::date, date}}));
        QCOMPARE(draft.time, at);
        QCOMPARE(draft.advanceDays, 0);
        QCOMPARE(draft.notification, QStringList {u"wechat"_s});
    }

    // What the field reads becomes the request: the words taken out of the title.
    void fromAReadLine()
    {
        const QDateTime thursday10 = QDateTime::fromString(u"2026-05-07T02:00:00Z"_s, Qt::ISODate);
        const ReminderDraft draft
            = QuickAddDraft::from(TimePhrase::read(u"明天下午3点 交报告"_s, thursday10), today);
        QCOMPARE(draft.title, u"交报告"_s);
        QCOMPARE(draft.config.value(ReminderConfigKeys::date).toString(), u"2026-05-08"_s);
        QCOMPARE(draft.time, u"15:00"_s);
    }
};

QTEST_GUILESS_MAIN(TestQuickAddDraft)
#include "tst_quickadddraft.moc"
