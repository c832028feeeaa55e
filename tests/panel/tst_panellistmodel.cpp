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

namespace {

const PanelDays days {QStringLiteral("2026-05-07"), QStringLiteral("2026-05-08")};

Reminder reminder(const char *id, const char *due, const char *type, const QString &title)
{
    return Reminder::fromJson(QJsonObject {{"_id", id}, {"type", type}, {"title", title},
                                  {"next_date", due}, {"advance", QJsonObject {{"time", "09:00"}}}})
        .value();
}

Reminder completed(const char *id, const char *due, const QString &title)
{
    Reminder done = reminder(id, due, "todo", title);
    done.status = QStringLiteral("completed");
    return done;
}

SendLog log(const char *id, const QString &title, const QJsonObject &results)
{
    return SendLog::fromJson(QJsonObject {{"_id", id}, {"reminder_title", title},
                                 {"channels", QJsonArray {"wechat", "email"}}, {"results", results},
                                 {"sent_at", "2026-05-06T01:00:00Z"}})
        .value();
}

QList<ReminderGroup> upcomingGroups()
{
    return {
        {"overdue", "已逾期", Tint::orange, {reminder("o", "2026-05-06", "todo", "昨天的账单")}},
        {"today", "今天", Tint::primary,
            {reminder("t", "2026-05-07", "weekly", "周会"),
                reminder("t2", "2026-05-07", "todo", "取快递")}},
    };
}

QList<Holiday> holidays()
{
    return {{"2026-05-08", "护士节前夜", "holiday"}, {"2026-05-10", "母亲节", "festival"}};
}

// A row as "kind: text | detail | badge | symbol" with its place on its card: "[" opens one,
// "]" closes it, "-" is a hairline above.
QString describe(const PanelListModel &model, int row)
{
    static const QStringList kinds {
        "dayHeader", "section", "reminder", "done", "log", "holiday", "emptyLine", "emptyState"};
    const QModelIndex index = model.index(row);
    const PanelRow &shown = model.rowAt(row);
    QString place;
    if (shown.opensCard)
        place += u'[';
    if (shown.hairlineAbove)
        place += u'-';
    if (shown.closesCard)
        place += u']';
    QStringList parts {index.data(Qt::DisplayRole).toString()};
    for (const int role :
        {PanelListModel::DetailRole, PanelListModel::BadgeRole, PanelListModel::SymbolRole}) {
        parts.append(index.data(role).toString());
    }
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return place + kinds.at(index.data(PanelListModel::KindRole).toInt()) + QStringLiteral(": ")
        + parts.join(QStringLiteral(" | "));
}

QStringList describeAll(const PanelListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(describe(model, row));
    return rows;
}

} // namespace

class TestPanelListModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<PanelContent>("content");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("calendar") << PanelContents::calendar(days, "2026-05-07",
            {{"weekly", "星期", Tint::secondaryLabel,
                {reminder("t", "2026-05-07", "weekly", "周会")}}})
                                  << QStringList {
                                         "dayHeader: 5月7日 周四 · 今天",
                                         "[section: 星期 | 1",
                                         "]reminder: 周会 | 今天  09:00 |  | repeat",
                                     };
        QTest::newRow("calendar, another day, empty") << PanelContents::calendar(days, "2026-05-09",
            {}) << QStringList {"dayHeader: 5月9日 周六", "emptyLine: 这天没有安排"};
        QTest::newRow("all") << PanelContents::all(days,
            {{"todo", "待办", Tint::secondaryLabel,
                 {reminder("a", "2026-05-06", "todo", "昨天的账单"),
                     reminder("b", "2027-01-02", "todo", "明年的事")}},
                {"countdown", "倒计时", Tint::secondaryLabel,
                    {reminder("c", "2026-05-20", "countdown", "考试")}}})
                             << QStringList {
                                    "[section: 待办 | 2",
                                    "reminder: 昨天的账单 | 05-06  09:00 |  | checklist",
                                    "-]reminder: 明年的事 | 2027-01-02  09:00 |  | checklist",
                                    "[section: 倒计时 | 1",
                                    "]reminder: 考试 | 05-20  09:00 |  | timer",
                                };
        QTest::newRow("all, empty")
            << PanelContents::all(days, {}) << QStringList {"emptyLine: 还没有提醒"};
        QTest::newRow("done") << PanelContents::done(days,
            {completed("c1", "2026-05-01", "买菜"), completed("c2", "2026-05-08", "交电费")}, true)
                              << QStringList {
                                     "[done: 买菜 | 05-01 |  | checkmark.circle.fill",
                                     "-]done: 交电费 | 明天 |  | checkmark.circle.fill",
                                 };
        QTest::newRow("done, empty")
            << PanelContents::done(days, {}, true) << QStringList {"emptyLine: 还没有完成的提醒"};
        QTest::newRow("done, no match")
            << PanelContents::done(days, {}, false) << QStringList {"emptyLine: 没有匹配的记录"};
        QTest::newRow("logs")
            << PanelContents::logs(days,
                   {log("l1", "周会", {{"wechat", true}, {"email", false}}),
                       log("l2", "交房租", {{"wechat", true}, {"email", true}})})
            << QStringList {
                   "[log: 周会 | 05-06 09:00  微信、邮件 | 邮件 发送失败 | "
                   "bubble.left.fill",
                   "-]log: 交房租 | 05-06 09:00  微信、邮件 |  | bubble.left.fill",
               };
        QTest::newRow("logs, empty")
            << PanelContents::logs(days, {}) << QStringList {"emptyLine: 还没有发送记录"};
        QTest::newRow("popup") << PanelContents::compact(days, upcomingGroups(), holidays(), false)
                               << QStringList {
                                      "[section: 已逾期 | 1",
                                      "]reminder: 昨天的账单 | 05-06  09:00 |  | checklist",
                                      "[section: 今天 | 2",
                                      "reminder: 周会 | 今天  09:00 |  | repeat",
                                      "-]reminder: 取快递 | 今天  09:00 |  | checklist",
                                      "[section: 节日 · 节气 | 2",
                                      "holiday: 护士节前夜 | 明天 |  | party.popper.fill",
                                      "]holiday: 母亲节 | 05-10 |  | leaf.fill",
                                  };
        QTest::newRow("popup, nothing at all")
            << PanelContents::compact(days, {}, {}, true)
            << QStringList {
                   "emptyState: 没有待办 | 享受清净，或者在上面添一条 |  | checkmark.circle"};
        QTest::newRow("popup, only something far off")
            << PanelContents::compact(days, {}, {}, false) << QStringList {};
    }

    void rows()
    {
        QFETCH(PanelContent, content);
        QFETCH(QStringList, rows);
        PanelListModel model;
        QVERIFY(model.setContent(content));
        QCOMPARE(describeAll(model), rows);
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
        QCOMPARE(ids, (QStringList {"overdue", "today", "holidays"}));
        QCOMPARE(tints, (QList<Tint> {Tint::orange, Tint::primary, Tint::secondaryLabel}));
    }

    void reminderRoles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("dueToday");

        QTest::newRow("to-do today") << "todo"
                                     << "2026-05-07"
                                     << "标记完成"
                                     << "待办" << true;
        QTest::newRow("weekly tomorrow") << "weekly"
                                         << "2026-05-08"
                                         << "完成本次，下次照常提醒"
                                         << "星期" << false;
        QTest::newRow("countdown") << "countdown"
                                   << "2026-06-01"
                                   << "标记完成"
                                   << "倒计时" << false;
        QTest::newRow("unknown kind") << "meeting"
                                      << "2026-05-07"
                                      << "完成本次，下次照常提醒"
                                      << "提醒" << true;
    }

    void reminderRoles()
    {
        QFETCH(QString, type);
        QFETCH(QString, due);
        QFETCH(QString, tooltip);
        QFETCH(QString, label);
        QFETCH(bool, dueToday);
        const Reminder item = reminder("r", qPrintable(due), qPrintable(type), "交房租");
        PanelListModel model;
        model.setContent(PanelContents::all(days, {{"x", "组", Tint::secondaryLabel, {item}}}));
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
        const auto clock = MockClock::install(
            QDateTime::fromString(QStringLiteral("2026-05-07T10:00:00+08:00"), Qt::ISODate));
        Reminder wedding = Reminder::fromJson(
            QJsonObject {{"_id", "w"}, {"type", "birthday"}, {"title", "结婚纪念日"},
                {"next_date", "2027-05-01"},
                {"config",
                    QJsonObject {{"anniversary_kind", "wedding"}, {"is_lunar", false},
                        {"birth_year", 2020}, {"month", 5}, {"day", 1}}}})
                               .value();
        QVERIFY(!wedding.anniversaryElapsed().isEmpty());
        PanelListModel model;
        model.setContent(PanelContents::all(days,
            {{"birthday", "纪念日", Tint::secondaryLabel,
                {wedding, reminder("p", "2026-05-09", "birthday", "生日")}}}));
        QCOMPARE(model.index(1).data(PanelListModel::BadgeRole).toString(),
            wedding.anniversaryElapsed());
        QCOMPARE(model.index(2).data(PanelListModel::BadgeRole).toString(), QString());
    }

    void oneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        const QString long256 = QString(256, u'长');
        const QString pair = QStringLiteral("😀"); // two code units
        QTest::newRow("short") << "交房租"
                               << "交房租";
        QTest::newRow("exactly the limit") << long256 << long256;
        QTest::newRow("one over") << long256 + u'字' << long256 + u'…';
        QTest::newRow("line breaks and tabs") << "第一行\n第二行\r\n第三\t行\u2028尾"
                                              << "第一行 第二行  第三 行 尾";
        QTest::newRow("a pair across the limit")
            << QString(255, u'a') + pair + u'b' << QString(255, u'a') + u'…';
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
        QVERIFY(line.size() <= PanelRows::shownLength + 1);
        if (shown == text) // nothing to change: the same string, not a copy
            QCOMPARE(line.constData(), text.constData());
    }

    void longTitlesAreCutOnce()
    {
        const QString megabyte = QString(1 << 20, u'标') + QStringLiteral("结尾");
        PanelListModel model;
        model.setContent(PanelContents::all(days,
            {{"todo", "待办", Tint::secondaryLabel,
                {reminder("big", "2026-05-07", "todo", megabyte)}}}));
        const QModelIndex row = model.index(1);
        const QString shown = row.data(Qt::DisplayRole).toString();
        QCOMPARE(shown.size(), PanelRows::shownLength + 1);
        QVERIFY(shown.endsWith(u'…'));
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

        const QString words = QStringLiteral("一二三四五六七 ").repeated(400); // 3,200 units
        QTest::newRow("short") << "交房租" << 1;
        QTest::newRow("its own lines") << "第一行\n第二行\n" << 3;
        QTest::newRow("no spaces") << QString(3000, u'长') << 3;
        QTest::newRow("words") << words << 4;
        QTest::newRow("a pair at the cut")
            << QString(1023, u'a') + QStringLiteral("😀") + QString(10, u'b') << 2;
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
        QCOMPARE(shown.join(QString()), without);
        for (const QString &paragraph : shown) {
            QVERIFY(paragraph.size() <= PanelRows::paragraphLength);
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
        const QList<Reminder> items = groups.first().items;
        model.setContent(PanelContents::all(days, groups));
        groups.clear();
        QVERIFY(!items.isDetached()); // the model holds it

        model.setContent(PanelContents::all(days, {}));
        QCOMPARE(model.rowCount(), 1); // the new content shows at once…
        QVERIFY(!items.isDetached()); // …while the old one goes a moment later
        clock->elapse(std::chrono::milliseconds(1));
        QVERIFY(items.isDetached());
    }

    void resetsOnlyWhenTheContentChanges()
    {
        PanelListModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(
            model.setContent(PanelContents::compact(days, upcomingGroups(), holidays(), false)));
        QCOMPARE(resets.count(), 1);

        // A refresh that changes nothing.
        QVERIFY(
            !model.setContent(PanelContents::compact(days, upcomingGroups(), holidays(), false)));
        QCOMPARE(resets.count(), 1);

        QList<ReminderGroup> changed = upcomingGroups();
        changed[1].items[0].time = QStringLiteral("10:00");
        QVERIFY(model.setContent(PanelContents::compact(days, changed, holidays(), false)));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.index(3).data(PanelListModel::DetailRole).toString(),
            QStringLiteral("今天  10:00"));

        // The day moving on changes how every day is written.
        const PanelDays next {QStringLiteral("2026-05-08"), QStringLiteral("2026-05-09")};
        QVERIFY(model.setContent(PanelContents::compact(next, changed, holidays(), false)));
        QCOMPARE(resets.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPanelListModel)
#include "tst_panellistmodel.moc"
