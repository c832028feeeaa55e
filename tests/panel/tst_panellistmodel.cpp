// The panel's list model without widgets: the rows each tab and the popup show (headers, cards,
// entries, empty lines), their texts and roles, the one-line cut of long titles, the paragraphs a
// long title is shown in, and that giving the model what it already shows does not reset it.
#include "MockClock.h"

#include "panel/PanelContent.h"
#include "panel/PanelListModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Today and tomorrow for every content built here: the expected rows write 05-07 as 今天 and 05-08
// as 明天.
const PanelDays days {DayKey(QStringLiteral("2026-05-07")), DayKey(QStringLiteral("2026-05-08"))};

// Each reminder gets a 09:00 advance time, which is where the "09:00" in the expected detail texts
// comes from; value() assumes fromJson accepts the object.
Reminder reminder(const char *id, const char *due, const char *type, const QString &title)
{
    return Reminder::fromJson(
        QJsonObject {{u"_id"_s, QString::fromUtf8(id)}, {u"type"_s, QString::fromUtf8(type)},
            {u"title"_s, title}, {u"next_date"_s, QString::fromUtf8(due)},
            {u"advance"_s, QJsonObject {{u"time"_s, u"09:00"_s}}}})
        .value();
}

Reminder completed(const char *id, const char *due, const QString &title)
{
    // Parsed as a to-do, then marked completed for the done tab.
    Reminder done = reminder(id, due, "todo", title);
    done.status = QStringLiteral("completed");
    return done;
}

// Two channels and a per-channel result map; the fixed UTC send time appears as 05-06 09:00 in the
// expected rows, eight hours later.
SendLog log(const char *id, const QString &title, const QJsonObject &results)
{
    return SendLog::fromJson(
        QJsonObject {{u"_id"_s, QString::fromUtf8(id)}, {u"reminder_title"_s, title},
            {u"channels"_s, QJsonArray {u"wechat"_s, u"email"_s}}, {u"results"_s, results},
            {u"sent_at"_s, u"2026-05-06T01:00:00Z"_s}})
        .value();
}

// An overdue group of one and a today group of two: the rows come out as section, reminder,
// section, reminder, reminder, so row 3 is the first today item.
QList<ReminderGroup> upcomingGroups()
{
    return {
        {u"overdue"_s, u"已逾期"_s, Tint::orange,
            {reminder("o", "2026-05-06", "todo", u"昨天的账单"_s)}},
        {u"today"_s, u"今天"_s, Tint::primary,
            {reminder("t", "2026-05-07", "weekly", u"周会"_s),
                reminder("t2", "2026-05-07", "todo", u"取快递"_s)}},
    };
}

// One holiday on tomorrow and one festival on 05-10; the expected rows show them with different
// symbols.
QList<Holiday> holidays()
{
    return {{u"2026-05-08"_s, u"护士节前夜"_s, u"holiday"_s},
        {u"2026-05-10"_s, u"母亲节"_s, u"festival"_s}};
}

// A row as "kind: text | detail | badge | symbol" with its place on its card: "[" opens one,
// "]" closes it, "-" is a hairline above.
QString describe(const PanelListModel &model, int row)
{
    // Indexed by the integer KindRole returns, so this order must match the model's numbering of
    // kinds.
    static const QStringList kinds {u"dayHeader"_s, u"section"_s, u"reminder"_s, u"done"_s,
        u"log"_s, u"holiday"_s, u"emptyLine"_s, u"emptyState"_s};
    const QModelIndex index = model.index(row);
    const PanelRow &shown = model.rowAt(row);
    QString place;
    // Marks are written in the order open, hairline, close: "-]" is a row with a hairline above
    // that ends its card.
    if (shown.opensCard)
        place += u'[';
    if (shown.hairlineAbove)
        place += u'-';
    if (shown.closesCard)
        place += u']';
    // Display text first, then detail, badge and symbol.
    QStringList parts {index.data(Qt::DisplayRole).toString()};
    for (const int role :
        {PanelListModel::DetailRole, PanelListModel::BadgeRole, PanelListModel::SymbolRole}) {
        parts.append(index.data(role).toString());
    }
    // Only trailing empty parts are dropped; an empty badge before a symbol stays, giving the "|
    // |" seen in the expected rows.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return place + kinds.at(index.data(PanelListModel::KindRole).toInt()) + QStringLiteral(": ")
        + parts.join(QStringLiteral(" | "));
}

// Every row of the model described in order, so a whole tab compares as one list.
QStringList describeAll(const PanelListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(describe(model, row));
    return rows;
}

} // namespace

// The model is tested alone, so a GUI-less application is enough.
class TestPanelListModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<PanelContent>("content");
        QTest::addColumn<QStringList>("rows");

        // A calendar day lists its header, then each group as a card whose section shows the
        // count; a repeating reminder gets the repeat symbol.
        QTest::newRow("calendar") << PanelContents::calendar(days,
            DayKey(QStringLiteral("2026-05-07")),
            {{u"weekly"_s, u"星期"_s, Tint::secondaryLabel,
                {reminder("t", "2026-05-07", "weekly", u"周会"_s)}}})
                                  << QStringList {
                                         u"dayHeader: 5月7日 周四 · 今天"_s,
                                         u"[section: 星期 | 1"_s,
                                         u"]reminder: 周会 | 今天  09:00 |  | repeat"_s,
                                     };
        QTest::newRow("calendar, another day, empty")
            << PanelContents::calendar(days, DayKey(QStringLiteral("2026-05-09")), {})
            << QStringList {u"dayHeader: 5月9日 周六"_s, u"emptyLine: 这天没有安排"_s};
        // Dates in the current year are written 05-06, dates in another year in full, as
        // 2027-01-02; the last reminder of a card has a hairline above and closes it.
        QTest::newRow("all") << PanelContents::all(days,
            {{u"todo"_s, u"待办"_s, Tint::secondaryLabel,
                 {reminder("a", "2026-05-06", "todo", u"昨天的账单"_s),
                     reminder("b", "2027-01-02", "todo", u"明年的事"_s)}},
                {u"countdown"_s, u"倒计时"_s, Tint::secondaryLabel,
                    {reminder("c", "2026-05-20", "countdown", u"考试"_s)}}})
                             << QStringList {
                                    u"[section: 待办 | 2"_s,
                                    u"reminder: 昨天的账单 | 05-06  09:00 |  | checklist"_s,
                                    u"-]reminder: 明年的事 | 2027-01-02  09:00 |  | checklist"_s,
                                    u"[section: 倒计时 | 1"_s,
                                    u"]reminder: 考试 | 05-20  09:00 |  | timer"_s,
                                };
        QTest::newRow("all, empty")
            << PanelContents::all(days, {}) << QStringList {u"emptyLine: 还没有提醒"_s};
        // The flag only decides which empty line an empty done tab shows, as the two empty rows
        // below show.
        QTest::newRow("done") << PanelContents::done(days,
            {completed("c1", "2026-05-01", u"买菜"_s), completed("c2", "2026-05-08", u"交电费"_s)},
            true)
                              << QStringList {
                                     u"[done: 买菜 | 05-01 |  | checkmark.circle.fill"_s,
                                     u"-]done: 交电费 | 明天 |  | checkmark.circle.fill"_s,
                                 };
        QTest::newRow("done, empty") << PanelContents::done(days, {}, true)
                                     << QStringList {u"emptyLine: 还没有完成的提醒"_s};
        QTest::newRow("done, no match")
            << PanelContents::done(days, {}, false) << QStringList {u"emptyLine: 没有匹配的记录"_s};
        // A channel that failed is named in the badge; a log where every channel succeeded has no
        // badge.
        QTest::newRow("logs")
            << PanelContents::logs(days,
                   {log("l1", u"周会"_s, {{u"wechat"_s, true}, {u"email"_s, false}}),
                       log("l2", u"交房租"_s, {{u"wechat"_s, true}, {u"email"_s, true}})})
            << QStringList {
                   u"[log: 周会 | 05-06 09:00  微信、邮件 | 邮件 发送失败 | "
                   "bubble.left.fill"_s,
                   u"-]log: 交房租 | 05-06 09:00  微信、邮件 |  | bubble.left.fill"_s,
               };
        QTest::newRow("logs, empty")
            << PanelContents::logs(days, {}) << QStringList {u"emptyLine: 还没有发送记录"_s};
        // The popup follows the groups with its own holidays card.
        QTest::newRow("popup") << PanelContents::compact(days, upcomingGroups(), holidays(), false)
                               << QStringList {
                                      u"[section: 已逾期 | 1"_s,
                                      u"]reminder: 昨天的账单 | 05-06  09:00 |  | checklist"_s,
                                      u"[section: 今天 | 2"_s,
                                      u"reminder: 周会 | 今天  09:00 |  | repeat"_s,
                                      u"-]reminder: 取快递 | 今天  09:00 |  | checklist"_s,
                                      u"[section: 节日 · 节气 | 2"_s,
                                      u"holiday: 护士节前夜 | 明天 |  | party.popper.fill"_s,
                                      u"]holiday: 母亲节 | 05-10 |  | leaf.fill"_s,
                                  };
        // With nothing to show, the flag gives one empty-state row when true and no rows at all
        // when false.
        QTest::newRow("popup, nothing at all")
            << PanelContents::compact(days, {}, {}, true)
            << QStringList {
                   u"emptyState: 没有待办 | 享受清净，或者在上面添一条 |  | checkmark.circle"_s};
        QTest::newRow("popup, only something far off")
            << PanelContents::compact(days, {}, {}, false) << QStringList {};
    }

    void rows()
    {
        QFETCH(PanelContent, content);
        QFETCH(QStringList, rows);
        PanelListModel model;
        // The first content set on a new model always counts as a change.
        QVERIFY(model.setContent(content));
        QCOMPARE(describeAll(model), rows);
        // The model keeps the content as given, so it compares equal afterwards.
        QCOMPARE(model.content(), content);
    }

    void sectionsAndAccents()
    {
        PanelListModel model;
        model.setContent(PanelContents::compact(days, upcomingGroups(), holidays(), false));
        QStringList ids;
        QList<Tint> tints;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.rowAt(row).kind != RowKind::section)
                continue;
            ids.append(model.index(row).data(PanelListModel::IdRole).toString());
            tints.append(Tint(model.index(row).data(PanelListModel::TintRole).toInt()));
        }
        // The holidays section is the model's own, with id "holidays" and the secondary tint,
        // after the given groups.
        QCOMPARE(ids, (QStringList {u"overdue"_s, u"today"_s, u"holidays"_s}));
        QCOMPARE(tints, (QList<Tint> {Tint::orange, Tint::primary, Tint::secondaryLabel}));
    }

    void reminderRoles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("dueToday");

        // Type decides the tooltip and label; a type the model does not know gets the generic
        // label and the same tooltip as weekly.
        QTest::newRow("to-do today")
            << u"todo"_s << u"2026-05-07"_s << u"标记完成"_s << u"待办"_s << true;
        QTest::newRow("weekly tomorrow")
            << u"weekly"_s << u"2026-05-08"_s << u"完成本次，下次照常提醒"_s << u"星期"_s << false;
        QTest::newRow("countdown")
            << u"countdown"_s << u"2026-06-01"_s << u"标记完成"_s << u"倒计时"_s << false;
        QTest::newRow("unknown kind")
            << u"meeting"_s << u"2026-05-07"_s << u"完成本次，下次照常提醒"_s << u"提醒"_s << true;
    }

    void reminderRoles()
    {
        QFETCH(QString, type);
        QFETCH(QString, due);
        QFETCH(QString, tooltip);
        QFETCH(QString, label);
        QFETCH(bool, dueToday);
        const Reminder item = reminder("r", qPrintable(due), qPrintable(type), u"交房租"_s);
        PanelListModel model;
        model.setContent(
            PanelContents::all(days, {{u"x"_s, u"组"_s, Tint::secondaryLabel, {item}}}));
        // Row 0 is the group's section, so the reminder is row 1.
        const QModelIndex row = model.index(1);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), tooltip);
        QCOMPARE(row.data(PanelListModel::TypeLabelRole).toString(), label);
        // A screen reader learns the kind and how to complete it.
        QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(),
            label + QStringLiteral("，按空格键") + tooltip);
        QCOMPARE(row.data(PanelListModel::DueTodayRole).toBool(), dueToday);
        QCOMPARE(row.data(PanelListModel::IdRole).toString(), QStringLiteral("r"));
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("交房租 ") + row.data(PanelListModel::DetailRole).toString());
        QVERIFY(model.flags(row).testFlag(Qt::ItemIsSelectable));
        // Comparing addresses shows reminderAt points into the model's stored content rather than
        // a copy.
        QCOMPARE(model.reminderAt(1), &model.content().groups.first().items.first());
        QCOMPARE(model.indexOfReminder(QStringLiteral("r")), row);
        // The header is read, not chosen.
        QVERIFY(!model.flags(model.index(0)).testFlag(Qt::ItemIsSelectable));
        QVERIFY(!model.index(0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(0).data(Qt::AccessibleDescriptionRole).isValid());
        QVERIFY(!model.reminderAt(0));
    }

    void anniversaryBadge()
    {
        // The clock is fixed because the elapsed anniversary text depends on today.
        const auto clock = MockClock::install(
            QDateTime::fromString(QStringLiteral("2026-05-07T10:00:00+08:00"), Qt::ISODate));
        Reminder wedding = Reminder::fromJson(
            QJsonObject {{u"_id"_s, u"w"_s}, {u"type"_s, u"birthday"_s},
                {u"title"_s, u"结婚纪念日"_s}, {u"next_date"_s, u"2027-05-01"_s},
                {u"config"_s,
                    QJsonObject {{u"anniversary_kind"_s, u"wedding"_s}, {u"is_lunar"_s, false},
                        {u"birth_year"_s, 2020}, {u"month"_s, 5}, {u"day"_s, 1}}}})
                               .value();
        // Guards the comparison below from passing with two empty strings.
        QVERIFY(!wedding.anniversaryElapsed().isEmpty());
        PanelListModel model;
        model.setContent(PanelContents::all(days,
            {{u"birthday"_s, u"纪念日"_s, Tint::secondaryLabel,
                {wedding, reminder("p", "2026-05-09", "birthday", u"生日"_s)}}}));
        QCOMPARE(model.index(1).data(PanelListModel::BadgeRole).toString(),
            wedding.anniversaryElapsed());
        // A birthday with no anniversary config gets no badge.
        QCOMPARE(model.index(2).data(PanelListModel::BadgeRole).toString(), QString());
    }

    void oneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        // Built so the limit lands on a known unit: 256 fits unchanged, 257 is cut.
        const QString long256 = QString(256, u'长');
        const QString pair = QStringLiteral("😀"); // two code units
        QTest::newRow("short") << u"交房租"_s << u"交房租"_s;
        QTest::newRow("exactly the limit") << long256 << long256;
        // Over the limit the text keeps its first units and gains an ellipsis, making it one unit
        // longer than the limit.
        QTest::newRow("one over") << long256 + u'字' << long256 + u'…';
        QTest::newRow("line breaks and tabs")
            << u"第一行\n第二行\r\n第三\t行\u2028尾"_s << u"第一行 第二行  第三 行 尾"_s;
        // 255 letters put the pair's two units at places 256 and 257, so the cut would split it
        // and the whole pair is dropped.
        QTest::newRow("a pair across the limit")
            << QString(255, u'a') + pair + u'b' << QString(255, u'a') + u'…';
        // 254 letters put the pair at 255 and 256, inside the limit, so it is kept and only the b
        // is cut.
        QTest::newRow("a pair inside the limit")
            << QString(254, u'a') + pair + u'b' << QString(254, u'a') + pair + u'…';
        QTest::newRow("a megabyte")
            << QString(1 << 20, u'标') << QString(PanelRows::shownLength, u'标') + u'…';
    }

    void oneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString line = PanelRows::oneLine(text);
        QCOMPARE(line, shown);
        // The ellipsis is the only unit allowed past the limit.
        QVERIFY(line.size() <= PanelRows::shownLength + 1);
        if (shown == text) // nothing to change: the same string, not a copy
            QCOMPARE(line.constData(), text.constData());
    }

    void longTitlesAreCutOnce()
    {
        const QString megabyte = QString(1 << 20, u'标') + QStringLiteral("结尾");
        PanelListModel model;
        model.setContent(PanelContents::all(days,
            {{u"todo"_s, u"待办"_s, Tint::secondaryLabel,
                {reminder("big", "2026-05-07", "todo", megabyte)}}}));
        // Row 1 is the reminder under the group's section.
        const QModelIndex row = model.index(1);
        const QString shown = row.data(Qt::DisplayRole).toString();
        QCOMPARE(shown.size(), PanelRows::shownLength + 1);
        QVERIFY(shown.endsWith(u'…'));
        // The spoken text is built from the cut title, so it stays short too.
        QVERIFY(row.data(Qt::AccessibleTextRole).toString().size() < 300);
        // The row's text is cut when the rows are made, not each time it is read.
        QCOMPARE(row.data(Qt::DisplayRole).toString().constData(), shown.constData());
        // The record keeps the whole title, for the detail.
        QCOMPARE(model.reminderAt(1)->title, megabyte);
    }

    void paragraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");

        // Eight units per repeat: 3,200 units with a space every eight, so there is always a space
        // near a cut.
        const QString words = QStringLiteral("一二三四五六七 ").repeated(400); // 3,200 units
        QTest::newRow("short") << u"交房租"_s << 1;
        // Each newline ends a paragraph, and the one at the end leaves an empty third.
        QTest::newRow("its own lines") << u"第一行\n第二行\n"_s << 3;
        QTest::newRow("no spaces") << QString(3000, u'长') << 3;
        QTest::newRow("words") << words << 4;
        // 1023 letters put the pair across the cut; it must move whole to the second paragraph.
        QTest::newRow("a pair at the cut")
            << QString(1023, u'a') + QStringLiteral("😀") + QString(10, u'b') << 2;
        // 1 << 20 units in 1024 paragraphs, none longer than the limit.
        QTest::newRow("a megabyte") << QString(1 << 20, u'标') << 1024;
    }

    void paragraphs()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        const QStringList shown = PanelRows::paragraphs(text);
        QCOMPARE(shown.size(), count);
        QString without = text;
        without.remove(u'\n');
        // Joining the paragraphs must give back the text less its newlines, so cutting neither
        // drops nor adds anything else.
        QCOMPARE(shown.join(QString()), without);
        for (const QString &paragraph : shown) {
            QVERIFY(paragraph.size() <= PanelRows::paragraphLength);
            // A paragraph never ends on the first half of a surrogate pair.
            QVERIFY(paragraph.isEmpty() || !paragraph.back().isHighSurrogate());
        }
        // Cut after a space where there is one near the limit.
        if (text.contains(u' ') && shown.size() > 1)
            QVERIFY(shown.first().endsWith(u' '));
    }

    void whatWasShownIsFreedOnALaterTurn()
    {
        const auto clock = MockClock::install(
            QDateTime::fromString(QStringLiteral("2026-05-07T10:00:00+08:00"), Qt::ISODate));
        PanelListModel model;
        QList<ReminderGroup> groups = upcomingGroups();
        // A copy that shares its data with the content handed to the model.
        const QList<Reminder> items = groups.first().items;
        model.setContent(PanelContents::all(days, groups));
        // Clearing the caller's groups leaves only the model and items sharing the data.
        groups.clear();
        QVERIFY(!items.isDetached()); // the model holds it

        model.setContent(PanelContents::all(days, {}));
        QCOMPARE(model.rowCount(), 1); // the new content shows at once…
        QVERIFY(!items.isDetached()); // …while the old one goes a moment later
        // Advancing the mock clock by 1 ms lets the deferred release run, after which items is the
        // only holder left.
        clock->elapse(std::chrono::milliseconds(1));
        QVERIFY(items.isDetached());
    }

    void resetsOnlyWhenTheContentChanges()
    {
        PanelListModel model;
        // Counts resets, so an unchanged refresh can be told from a real one.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(
            model.setContent(PanelContents::compact(days, upcomingGroups(), holidays(), false)));
        QCOMPARE(resets.count(), 1);

        // A refresh that changes nothing.
        QVERIFY(
            !model.setContent(PanelContents::compact(days, upcomingGroups(), holidays(), false)));
        // Equal content returns false and keeps the rows without a reset.
        QCOMPARE(resets.count(), 1);

        QList<ReminderGroup> changed = upcomingGroups();
        // Changes the first today item, which is row 3, from 09:00 to 10:00.
        changed[1].items[0].time = QStringLiteral("10:00");
        QVERIFY(model.setContent(PanelContents::compact(days, changed, holidays(), false)));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.index(3).data(PanelListModel::DetailRole).toString(),
            QStringLiteral("今天  10:00"));

        // The day moving on changes how every day is written.
        const PanelDays next {
            DayKey(QStringLiteral("2026-05-08")), DayKey(QStringLiteral("2026-05-09"))};
        // Same groups but a new today: every relative date changes, so the model must reset.
        QVERIFY(model.setContent(PanelContents::compact(next, changed, holidays(), false)));
        QCOMPARE(resets.count(), 3);
    }
};

// No widgets are needed, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestPanelListModel)
#include "tst_panellistmodel.moc"
