// The lines the scene store builds from the service's records.
#include "scenes/StoreTexts.h"

#include <QTest>

using namespace tokala;
using namespace Qt::StringLiterals;

// Table-driven checks of StoreTexts' formatting functions. QTEST_APPLESS_MAIN runs them with no
// application object, so these functions must work without one.
class TestStoreTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewLine_data()
    {
        // The columns are std::optional so that a field the service left out can be told apart
        // from one it sent. An absent date and an empty date produce different lines.
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<qint64>>("fireTimes");
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<QString>("expected");

        const std::optional<QString> day = u"2026-05-07 14:00"_s;
        // An empty optional stands for a count the record did not carry. It adds no segment to the
        // line.
        const std::optional<qint64> none;
        QTest::newRow("date only") << day << none << none << u"首次提醒：2026-05-07 14:00"_s;
        // A cycle count of exactly 1 is dropped, and so is a creation count of 1. Both together
        // leave only the first-fire prefix and the date.
        QTest::newRow("once a cycle, one reminder")
            << day << std::optional<qint64>(1) << std::optional<qint64>(1)
            << u"首次提醒：2026-05-07 14:00"_s;
        // An absent first date prints a dash after the prefix.
        QTest::newRow("no first date")
            << std::optional<QString>() << none << none << u"首次提醒：—"_s;
        // A present but empty date is printed as given, leaving nothing after the colon. This
        // differs from the dash used when the date is absent.
        QTest::newRow("empty first date is still shown as given")
            << std::optional<QString>(QString()) << none << none << u"首次提醒："_s;
        // Each extra segment is appended after an ideographic space (U+3000). Here 4 per cycle
        // adds one segment, and the creation count of 1 adds none.
        QTest::newRow("four a cycle") << day << std::optional<qint64>(4) << std::optional<qint64>(1)
                                      << u"首次提醒：2026-05-07 14:00\u3000每轮提醒 4 次"_s;
        QTest::newRow("two reminders") << day << none << std::optional<qint64>(2)
                                       << u"首次提醒：2026-05-07 14:00\u3000会创建 2 条"_s;
        // When both counts apply, the per-cycle segment comes before the creation-count segment.
        QTest::newRow("both, no date")
            << std::optional<QString>() << std::optional<qint64>(2) << std::optional<qint64>(3)
            << u"首次提醒：—\u3000每轮提醒 2 次\u3000会创建 3 条"_s;
        // Counts below zero are treated like absent ones. Neither -5 nor -1 adds a segment.
        QTest::newRow("negative counts say nothing")
            << day << std::optional<qint64>(-5) << std::optional<qint64>(-1)
            << u"首次提醒：2026-05-07 14:00"_s;
    }

    void previewLine()
    {
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<qint64>, fireTimes);
        QFETCH(std::optional<qint64>, count);
        QFETCH(QString, expected);
        StorePreview preview;
        // The title is set but never appears in any expected line, so previewLine does not use it.
        preview.title = u"喝水啦"_s;
        preview.firstFireDate = first;
        preview.fireTimes = fireTimes;
        preview.count = count;
        QCOMPARE(StoreTexts::previewLine(preview), expected);
    }

    void mineSub_data()
    {
        QTest::addColumn<std::optional<qint64>>("fireTimes");
        QTest::addColumn<std::optional<QString>>("next");
        QTest::addColumn<QString>("expected");

        const std::optional<QString> next = u"2026-05-08 09:00"_s;
        QTest::newRow("name only")
            << std::optional<qint64>() << std::optional<QString>() << u"喝水提醒"_s;
        QTest::newRow("once a cycle")
            << std::optional<qint64>(1) << next << u"喝水提醒 · 2026-05-08 09:00"_s;
        QTest::newRow("four a cycle")
            << std::optional<qint64>(4) << next << u"喝水提醒 · 每轮提醒 4 次 · 2026-05-08 09:00"_s;
        // Here an empty next date is omitted entirely, unlike previewLine, which keeps an empty
        // first date. The segments are joined with " · ", with the per-cycle count placed before
        // the date.
        QTest::newRow("empty next date is left out") << std::optional<qint64>(
            2) << std::optional<QString>(QString()) << u"喝水提醒 · 每轮提醒 2 次"_s;
    }

    void mineSub()
    {
        QFETCH(std::optional<qint64>, fireTimes);
        QFETCH(std::optional<QString>, next);
        QFETCH(QString, expected);
        StoreInstalled item;
        item.id = u"r1"_s;
        item.appId = u"drink_water"_s;
        item.appName = u"喝水提醒"_s;
        item.title = u"喝水啦"_s;
        item.fireTimes = fireTimes;
        item.nextFireDate = next;
        QCOMPARE(StoreTexts::mineSub(item), expected);
    }

    void fixedLines()
    {
        // The heading puts the count in full-width parentheses after the fixed label.
        QCOMPARE(StoreTexts::mineHeading(3), u"我添加的（3）"_s);
        // uninstallDetail quotes the title between corner brackets inside a fixed sentence.
        QCOMPARE(StoreTexts::uninstallDetail(u"喝水啦"_s),
            u"会删掉「喝水啦」这条提醒，之后就不会再提醒你了。"_s);
        // A title that looks like a placeholder stays as it is.
        QCOMPARE(StoreTexts::uninstallDetail(u"%1 %2"_s),
            u"会删掉「%1 %2」这条提醒，之后就不会再提醒你了。"_s);
    }
};

QTEST_APPLESS_MAIN(TestStoreTexts)
#include "tst_storetexts.moc"
