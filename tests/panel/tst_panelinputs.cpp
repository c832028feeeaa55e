// The panel's inputs and the detail popup's place under the offscreen platform, with real stores
// against a loopback service: the quick add giving a failed text back with the reason, the search
// counter counting what the tab lists and following every change of the store, where the detail
// popup goes beside its row, and the names the controls are read out by.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AuthStore.h"
#include "panel/PanelContent.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/PanelView.h"
#include "panel/QuickAddCard.h"
#include "panel/ReminderDetail.h"
#include "panel/RowActions.h"
#include "panel/SearchBar.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// How many reminders the list of `content` shows.
qsizetype listed(const PanelContent &content)
{
    // Completed items plus the items of every group; with serveReminders in 全部 this gives 4,
    // because the reminder of kind "mystery" is in no group.
    qsizetype count = content.completed.size();
    for (const ReminderGroup &group : content.groups)
        count += group.items.size();
    return count;
}

// A refusal arrives with HTTP status 200 and a nonzero code in the body; the tests expect its msg
// to be shown word for word as the quick add's error.
const CannedResponse refused {200, R"({"code":9,"msg":"额度已用完"})"};

} // namespace

class TestPanelInputs final : public QObject
{
    Q_OBJECT

private:
    // Shared by every test of the class; init resets it, so the data and overrides set by a test
    // hold only for that test.
    FakeReminderService m_service;

    // Four pending reminders with a kind, one without, one pending in name only; three done.
    void serveReminders()
    {
        // Kept in the pending page but marked completed, so it is counted neither in 全部 (4/4) nor
        // in 已完成 (3/3).
        QJsonObject doneInList = reminderJson(u"d"_s, u"2026-05-07"_s, u"todo"_s, u"周报"_s);
        doneInList.insert(u"status"_s, u"completed"_s);
        m_service.data.insert(u"reminders"_s,
            page({
                reminderJson(u"o"_s, u"2026-05-06"_s, u"todo"_s, u"昨天的账单"_s),
                reminderJson(u"t"_s, u"2026-05-07"_s, u"weekly"_s, u"周会"_s),
                reminderJson(u"s"_s, u"2026-05-09"_s, u"todo"_s, u"取快递"_s),
                reminderJson(u"f"_s, u"2026-05-20"_s, u"countdown"_s, u"考试"_s),
                reminderJson(u"x"_s, u"2026-05-08"_s, u"mystery"_s, u"周末神秘"_s),
                doneInList,
            }));
        // The completed page holds c1 to c3; these three make up the 已完成 tab.
        m_service.data.insert(u"completed"_s,
            page({reminderJson(u"c1"_s, u"2026-05-01"_s, u"todo"_s, u"买菜"_s),
                reminderJson(u"c2"_s, u"2026-05-02"_s, u"todo"_s, u"交电费"_s),
                reminderJson(u"c3"_s, u"2026-05-03"_s, u"todo"_s, u"周报 PPT"_s)}));
        m_service.data.insert(
            u"stats"_s, QJsonObject {{u"total"_s, 9}, {u"active"_s, 5}, {u"completed"_s, 3}});
    }

    // Submits `text` through the popup's quick-add field.
    static void quickAdd(PanelView &panel, const QString &text)
    {
        // type() puts the text into the field and Return submits it, the way a user adds.
        auto *field = child<QLineEdit>(panel, QStringLiteral("quickAdd.field"));
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    // ---- quick add
    // -------------------------------------------------------------------------------

    void quickAddOutcome_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("typedMeanwhile"); // into the field while the add runs
        QTest::addColumn<QString>("field"); // afterwards
        QTest::addColumn<QString>("error");

        QTest::newRow("refused: the text comes back")
            << true << u""_s << u"买牛奶"_s << u"额度已用完"_s;
        QTest::newRow("refused after something new was typed: that stays")
            << true << u"倒垃圾"_s << u"倒垃圾"_s << u"额度已用完"_s;
        QTest::newRow("added") << false << u""_s << u""_s << u""_s;
        QTest::newRow("added while something new was typed")
            << false << u"倒垃圾"_s << u"倒垃圾"_s << u""_s;
    }

    // Each row decides whether create is refused and what is typed while the request is in flight,
    // then checks the field, the card's error, the error label and the field's accessible
    // description together.
    void quickAddOutcome()
    {
        QFETCH(bool, fails);
        QFETCH(QString, typedMeanwhile);
        QFETCH(QString, field);
        QFETCH(QString, error);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // True asks for the compact popup, which is the view that holds the quick add.
        const auto panel = shownPanel(*auth, *store, true);
        // The override is set before submitting, so the single create gets the refusal.
        if (fails)
            m_service.overrides.insert(u"create"_s, refused);
        // On success the add is followed by a refresh, so at least two loadingChanged signals
        // (start and end) and a store no longer loading mark the finish.
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        auto *card = child<QuickAddCard>(*panel, QStringLiteral("quickAdd"));
        auto *input = child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"));
        auto *message = child<QLabel>(*panel, QStringLiteral("quickAdd.error"));

        quickAdd(*panel, QStringLiteral("买牛奶"));
        QCOMPARE(input->text(), QString()); // cleared at once, still
        // An empty typedMeanwhile leaves the field empty, which is the case where a failed text
        // can be given back.
        type(input, typedMeanwhile);

        // A failure shows; a success is followed by a refresh, after which the add has finished.
        QVERIFY(waitUntil([&] {
            return fails ? !card->error().isEmpty() : loading.count() >= 2 && !store->loading();
        }));
        QCOMPARE(m_service.count(u"create"_s), 1);
        // A refused text comes back only into an empty field; anything typed in the meantime is
        // kept instead of being overwritten.
        QCOMPARE(input->text(), field);
        QCOMPARE(card->error(), error);
        QCOMPARE(message->text(), error);
        // The label is visible only while there is an error, and the same text is set as the
        // field's accessible description.
        QCOMPARE(message->isVisible(), !error.isEmpty());
        QCOMPARE(input->accessibleDescription(), error);
    }

    void quickAddErrorGoesAway_data()
    {
        QTest::addColumn<bool>("byEditing"); // else by a later add that works
        QTest::newRow("the user edits the field") << true;
        QTest::newRow("a later add succeeds") << false;
    }

    // A first add is refused so an error is showing; then either editing or a second add that
    // succeeds must clear both the label and the field's description.
    void quickAddErrorGoesAway()
    {
        QFETCH(bool, byEditing);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        m_service.overrides.insert(u"create"_s, refused);
        auto *card = child<QuickAddCard>(*panel, QStringLiteral("quickAdd"));
        auto *input = child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"));
        quickAdd(*panel, QStringLiteral("买牛奶"));
        QVERIFY(waitUntil([&] { return !card->error().isEmpty(); }));

        // Clearing the overrides lets the next create succeed.
        m_service.overrides.clear();
        if (byEditing) {
            // Typing appends to the text given back, 买牛奶 plus 和面包, and the error goes away at
            // once, with no request.
            type(input, QStringLiteral("和面包"));
            QCOMPARE(card->error(), QString());
            QCOMPARE(input->text(), QStringLiteral("买牛奶和面包"));
        } else {
            // Return resends the text that was put back; the field clears right away, but the old
            // error stays until the new answer arrives.
            QTest::keyClick(input, Qt::Key_Return); // the text put back, sent again
            QCOMPARE(input->text(), QString());
            QCOMPARE(card->error(), QStringLiteral("额度已用完")); // until the answer comes
            QVERIFY(waitUntil([&] { return card->error().isEmpty(); }));
            // Two creates: the refused one and the one that succeeded.
            QCOMPARE(m_service.count(u"create"_s), 2);
            QCOMPARE(input->text(), QString());
        }
        QVERIFY(!child(*panel, QStringLiteral("quickAdd.error"))->isVisible());
        QCOMPARE(input->accessibleDescription(), QString());
    }

    // Day and time words: the chip says what was understood, and the to-do sent is on that day,
    // at that time, titled with the rest. Without them it is for today at 09:00, as ever. The
    // line may be typed, or handed over by a `tokala --quick-add` launch.
    void quickAddReadsTimeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prefilled"); // else typed
        QTest::addColumn<QString>("chip"); // empty: hidden
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("title");

        // Adds each case twice, once typed and once handed over, so row names look like "tonight,
        // typed" and "tonight, handed over".
        const auto rows = [](const char *name, const QString &text, const QString &chip,
                              const QString &date, const QString &time, const QString &title) {
            for (const bool prefilled : {false, true}) {
                QTest::addRow("%s, %s", name, prefilled ? "handed over" : "typed")
                    << text << prefilled << chip << date << time << title;
            }
        };
        // It is Thursday 2026-05-07, 10:00 in Beijing.
        rows("tomorrow afternoon", u"明天下午3点 交报告"_s, u"明天 15:00"_s, u"2026-05-08"_s,
            u"15:00"_s, u"交报告"_s);
        rows("tonight", u"今晚8点 看电影"_s, u"今天 20:00"_s, u"2026-05-07"_s, u"20:00"_s,
            u"看电影"_s);
        // With no time word the time falls back to 09:00; three days after 2026-05-07 is
        // 2026-05-10, which the chip names beside the relative day.
        rows("a day alone", u"3天后 续费"_s, u"3天后（5月10日）"_s, u"2026-05-10"_s, u"09:00"_s,
            u"续费"_s);
        // With no day or time word the chip stays empty and hidden, and the whole text becomes the
        // title.
        rows("no time words", u"买牛奶"_s, QString(), u"2026-05-07"_s, u"09:00"_s, u"买牛奶"_s);
    }

    void quickAddReadsTimeWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, prefilled);
        QFETCH(QString, chip);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, title);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        auto *card = child<QuickAddCard>(*panel, QStringLiteral("quickAdd"));
        auto *input = child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"));
        auto *understood = child<QLabel>(*panel, QStringLiteral("quickAdd.understood"));
        // Before any text the chip is hidden.
        QVERIFY(!understood->isVisible());

        if (prefilled) {
            // A draft is typed first to show that a handed-over line replaces it.
            type(input, u"旧的草稿"_s);
            card->prefill(text);
            QCOMPARE(input->text(), text); // in place of the draft
            // An empty hand-over leaves whatever is in the field.
            card->prefill({});
            QCOMPARE(input->text(), text); // nothing to hand over keeps it
            // Prefilling never sends anything; only Return adds.
            QCOMPARE(m_service.count(u"create"_s), 0); // only Return adds
            input->setFocus();
        } else {
            type(input, text);
        }
        // The understood text is checked on the card, on the label and as the label's accessible
        // name.
        QCOMPARE(card->understood(), chip);
        QCOMPARE(understood->text(), chip);
        QCOMPARE(understood->isVisible(), !chip.isEmpty());
        QCOMPARE(accessibleName(understood), chip);

        QTest::keyClick(input, Qt::Key_Return);
        // Submitting clears the field, and the chip is hidden right away, before the answer comes.
        QVERIFY(!understood->isVisible()); // the field is cleared, and the chip with it
        QVERIFY(waitUntil([&] { return m_service.count(u"create"_s) == 1; }));
        // The create body wraps the to-do in data: its type, the title without the time words,
        // config.date, and advance with days 0 and the parsed or default time.
        const QJsonObject data = m_service.bodyOf(u"create"_s).value(u"data"_s).toObject();
        QCOMPARE(data.value(u"type"_s).toString(), u"todo"_s);
        QCOMPARE(data.value(u"title"_s).toString(), title);
        QCOMPARE(data.value(u"config"_s).toObject().value(u"date"_s).toString(), date);
        QCOMPARE(
            data.value(u"advance"_s).toObject(), (QJsonObject {{u"days"_s, 0}, {u"time"_s, time}}));
    }

    // The panel is destroyed right after submitting; the store must still finish the create and
    // its refresh without touching the destroyed card.
    void quickAddGoneBeforeTheAnswer()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Not const, so that it can be reset while the request is pending.
        auto panel = shownPanel(*auth, *store, true);
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        quickAdd(*panel, QStringLiteral("买牛奶"));
        panel.reset();
        // The add and its refresh end in the store; the card that asked is not touched.
        QVERIFY(waitUntil([&] { return loading.count() >= 2 && !store->loading(); }));
        QCOMPARE(m_service.count(u"create"_s), 1);
    }

    // ---- search counter
    // --------------------------------------------------------------------------

    void counter_data()
    {
        QTest::addColumn<PanelMode>("mode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("text"); // empty: no counter
        QTest::addColumn<QString>("name");

        // Reminders without a kind sit in no group of 全部, and are not counted either.
        QTest::newRow("all") << PanelMode::all << u""_s << u"4/4"_s
                             << u"显示 4 条，共 4 条进行中的提醒"_s;
        // Among the four counted, 周 matches only 周会; 周末神秘 has no kind and 周报 is completed, so
        // neither is counted.
        QTest::newRow("all, searched")
            << PanelMode::all << u"周"_s << u"1/4"_s << u"显示 1 条，共 4 条进行中的提醒"_s;
        // The full-width leading space and the trailing space are ignored, so the search is for 快递
        // and matches 取快递.
        QTest::newRow("all, searched with spaces")
            << PanelMode::all << u"　快递 "_s << u"1/4"_s << u"显示 1 条，共 4 条进行中的提醒"_s;
        // A search with no match keeps the total, giving 0/4.
        QTest::newRow("all, no match")
            << PanelMode::all << u"abc"_s << u"0/4"_s << u"显示 0 条，共 4 条进行中的提醒"_s;
        // Only c1 to c3 count here; the completed item left in the pending page is not among them.
        QTest::newRow("done") << PanelMode::done << u""_s << u"3/3"_s
                              << u"显示 3 条，共 3 条已完成的提醒"_s;
        QTest::newRow("done, searched")
            << PanelMode::done << u"电"_s << u"1/3"_s << u"显示 1 条，共 3 条已完成的提醒"_s;
        // ppt matches 周报 PPT, so the search ignores letter case.
        QTest::newRow("done, ignoring case")
            << PanelMode::done << u"ppt"_s << u"1/3"_s << u"显示 1 条，共 3 条已完成的提醒"_s;
        // The calendar and log tabs show no counter, and SearchBar::count returns nullopt for
        // them.
        QTest::newRow("calendar") << PanelMode::calendar << u""_s << u""_s << u""_s;
        QTest::newRow("logs") << PanelMode::logs << u""_s << u""_s << u""_s;
    }

    // A SearchBar is built alone on a loaded store, with the keyword set first; the counter must
    // match what PanelContents::forMode would list for the same tab.
    void counter()
    {
        QFETCH(PanelMode, mode);
        QFETCH(QString, keyword);
        QFETCH(QString, text);
        QFETCH(QString, name);
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        awaitTask(store->load(*auth, true));
        store->setKeyword(keyword);
        // No panel is involved; the bar reads the store directly.
        SearchBar bar(*store);
        bar.setMode(mode);
        bar.show();

        auto *counter = child<QLabel>(bar, QStringLiteral("search.counter"));
        QCOMPARE(counter->isVisible(), !text.isEmpty());
        if (text.isEmpty()) {
            QCOMPARE(SearchBar::count(*store, mode), std::nullopt);
            return;
        }
        QCOMPARE(counter->text(), text);
        QCOMPARE(counter->toolTip(), name);
        QCOMPARE(accessibleName(counter), name);
        // What the tab's list shows, with and without the search text.
        const std::optional<SearchBar::Count> count = SearchBar::count(*store, mode);
        QVERIFY(count);
        // count is computed while the keyword is set, so shown must equal what the filtered
        // contents list; total is compared after the keyword is cleared, against the unfiltered
        // contents.
        QCOMPARE(count->shown, listed(PanelContents::forMode(*store, mode, {})));
        store->setKeyword({});
        QCOMPARE(count->total, listed(PanelContents::forMode(*store, mode, {})));
        // Once the keyword is cleared, the label follows and shows total/total.
        QCOMPARE(counter->text(), QStringLiteral("%1/%1").arg(count->total));
    }

    // The counter must track the store through a local delete, a complete hidden by a search, and
    // a refresh that brings a new item, without being rebuilt.
    void counterFollowsTheStore()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        panel->setMode(PanelMode::all);
        auto *counter = child<QLabel>(*panel, QStringLiteral("search.counter"));
        QVERIFY(counter->isVisible());
        QCOMPARE(counter->text(), QStringLiteral("4/4"));

        // Deleted from its detail: the count drops with the row, and no refresh follows.
        m_service.clearRequests();
        PanelListView *list = child<PanelListView>(*panel, QStringLiteral("content.all"));
        // Opening the detail of 取快递 (id s) gives access to its delete buttons.
        list->toggleDetail(list->panelModel()->indexOfReminder(QStringLiteral("s")));
        ReminderDetail *detail = list->actions()->detail();
        QVERIFY(detail);
        // Deleting takes two clicks: delete, then confirm.
        child<QAbstractButton>(*detail, QStringLiteral("detail.delete"))->click();
        child<QAbstractButton>(*detail, QStringLiteral("detail.confirmDelete"))->click();
        // The count drops from 4/4 to 3/3 as soon as the row goes.
        QVERIFY(waitUntil([&] { return counter->text() == u"3/3"; }));
        QVERIFY(waitUntil([&] { return m_service.count(u"delete"_s) == 1; }));
        // Requests were cleared before the delete, so no reminders request here means the store
        // did not refresh after deleting.
        QVERIFY(!m_service.ops().contains(u"reminders"_s));

        // Completed while a search hides it: the total drops all the same, and stays so after
        // the refresh that follows.
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"t"_s, u"2026-05-07"_s, u"weekly"_s, u"周会"_s),
                reminderJson(u"f"_s, u"2026-05-20"_s, u"countdown"_s, u"考试"_s)}));
        // With 周, only 周会 matches among 昨天的账单, 周会 and 考试, giving 1/3.
        store->setKeyword(QStringLiteral("周"));
        QCOMPARE(counter->text(), QStringLiteral("1/3"));
        // The store's first item is 昨天的账单 (id o), which the search hides; the id check makes sure
        // the test completes that one.
        const Reminder bill = store->items().at(0);
        QCOMPARE(bill.id, QStringLiteral("o"));
        // Completing a hidden item lowers the total to 2 while the shown count stays 1.
        list->actions()->complete(bill);
        QVERIFY(waitUntil([&] { return counter->text() == u"1/2"; }));
        QCOMPARE(counter->toolTip(), QStringLiteral("显示 1 条，共 2 条进行中的提醒"));
        // Completing is followed by one refresh; the page served for it (周会, 考试) must leave the
        // counter at 1/2.
        QVERIFY(
            waitUntil([&] { return m_service.count(u"reminders"_s) == 1 && !store->loading(); }));
        QCOMPARE(counter->text(), QStringLiteral("1/2"));

        // A refresh that brings a new one.
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"t"_s, u"2026-05-07"_s, u"weekly"_s, u"周会"_s),
                reminderJson(u"f"_s, u"2026-05-20"_s, u"countdown"_s, u"考试"_s),
                reminderJson(u"w"_s, u"2026-05-09"_s, u"todo"_s, u"周末加班"_s)}));
        // The refreshed page adds 周末加班, which also matches 周, so both numbers rise, giving 2/3.
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] { return counter->text() == u"2/3"; }));
        QCOMPARE(accessibleName(counter), QStringLiteral("显示 2 条，共 3 条进行中的提醒"));
    }

    // ---- the detail popup's place
    // ----------------------------------------------------------------

    void placement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("position");

        const QSize popup(264, 150);
        // QRect's bottom is y + height − 1, so this window's last row is 599; the cases below
        // count against that.
        const QRect window(100, 100, 340, 500); // rows 100 to 599
        const QRect screen(0, 0, 1280, 800);
        const QRect row(110, 200, 320, 40);
        // The row is centred at x 110 + 160 = 270, so x = 270 − 132 = 138; y = 200 + 40 + 4 = 244,
        // so the expected positions leave a 4-pixel gap from the row.
        QTest::newRow("below, centred") << popup << row << window << screen << QPoint(138, 244);
        // 406 + 40 + 4 = 450, and 450 + 150 − 1 = 599, exactly the window's bottom.
        QTest::newRow("just fits below")
            << popup << QRect(110, 406, 320, 40) << window << screen << QPoint(138, 450);
        // 451 + 149 = 600 passes 599, so the popup goes above: 407 − 4 − 150 = 253.
        QTest::newRow("a pixel short below: above")
            << popup << QRect(110, 407, 320, 40) << window << screen << QPoint(138, 253);
        // Below would end at 693, inside the 800-high screen but past the window, so the window
        // decides: 500 − 154 = 346.
        QTest::newRow("near the window's bottom, though the screen has room: above")
            << popup << QRect(110, 500, 320, 40) << window << screen << QPoint(138, 346);
        // The centred x would be 150 − 132 = 18, so it is pushed in to the window's left edge,
        // 100.
        QTest::newRow("row at the window's left edge")
            << popup << QRect(100, 200, 100, 40) << window << screen << QPoint(100, 244);
        // The centred x would be 288, whose right edge passes 439, so it is pulled in to 440 − 264
        // = 176.
        QTest::newRow("row at the window's right edge")
            << popup << QRect(400, 200, 40, 40) << window << screen << QPoint(176, 244);
        // The window spans 100 to 399: below would end at 413 and above would start at 66. Below
        // has more room (136 against 116), so the popup goes below and is pushed up to 400 − 150 =
        // 250.
        QTest::newRow("no room either side: the roomier one, inside the window")
            << popup << QRect(110, 220, 320, 40) << QRect(100, 100, 340, 300) << screen
            << QPoint(138, 250);
        // The 120-high window cannot hold 150, so the screen bounds the popup, and it fits below
        // at 194.
        QTest::newRow("window shorter than the popup: the screen")
            << popup << QRect(110, 150, 320, 40) << QRect(100, 100, 340, 120) << screen
            << QPoint(138, 194);
        // The 220-wide window cannot hold 264, so on the screen it is centred on x 210: 210 − 132
        // = 78.
        QTest::newRow("window narrower than the popup: the screen")
            << popup << QRect(110, 200, 200, 40) << QRect(100, 100, 220, 500) << screen
            << QPoint(78, 244);
        // Only rows 0 to 299 of the window are on the screen. Below would end at 333 and above
        // would start at −4; above has more room (146 against 116), so it goes above and is
        // clamped to 0.
        QTest::newRow("window partly above the screen: its part on it")
            << popup << QRect(110, 150, 320, 30) << QRect(100, -200, 340, 500) << screen
            << QPoint(138, 0);
        // A popup bigger than the screen is put at the screen's top-left corner.
        QTest::newRow("larger than the screen: its corner")
            << popup << QRect(10, 10, 100, 20) << QRect(0, 0, 200, 100) << QRect(0, 0, 200, 100)
            << QPoint(0, 0);
        // A null screen rect leaves the window alone as the bound, with the same result as the
        // near-the-bottom case.
        QTest::newRow("no screen known: the window")
            << popup << QRect(110, 500, 320, 40) << window << QRect() << QPoint(138, 346);
        // The coordinates are global: the centred x is 1470 − 132 = 1338; below would end past the
        // window's bottom at 599, so it goes above at 560 − 154 = 406.
        QTest::newRow("second screen")
            << popup << QRect(1310, 560, 320, 30) << QRect(1300, 100, 340, 500)
            << QRect(1280, 0, 1920, 1080) << QPoint(1338, 406);
    }

    void placement()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, anchor);
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QFETCH(QPoint, position);
        QCOMPARE(PopupPlacement::place(size, anchor, window, screen), position);
    }

    void detailStaysInsideTheWindow()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        // Sized to its hint, the popup has no spare height, so the lowest row sits right above the
        // footer.
        panel->resize(panel->sizeHint());
        runPendingEvents();
        PanelListView *list = child<PanelListView>(*panel, QStringLiteral("compactList"));
        // The lowest row of the popup, with the footer under it.
        const QModelIndex last = list->panelModel()->indexOfReminder(QStringLiteral("s"));
        QVERIFY(last.isValid());
        // The row is mapped to global coordinates, so it can be compared with the panel's geometry
        // and the screen's available geometry.
        const QRect row(list->viewport()->mapToGlobal(list->visualRect(last).topLeft()),
            list->visualRect(last).size());
        list->toggleDetail(last);
        ReminderDetail *detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());

        const QRect window = panel->geometry();
        const QRect screen = panel->screen()->availableGeometry();
        // The screen has room under the row, the window has not: only the window keeps it up.
        QVERIFY(row.bottom() + detail->height() < screen.bottom());
        QVERIFY(row.bottom() + detail->height() > window.bottom());
        // On failure the message prints both rectangles.
        QVERIFY2(window.contains(detail->geometry()),
            qPrintable(QStringLiteral("window %1,%2 %3x%4, detail %5,%6 %7x%8")
                           .arg(window.x())
                           .arg(window.y())
                           .arg(window.width())
                           .arg(window.height())
                           .arg(detail->x())
                           .arg(detail->y())
                           .arg(detail->width())
                           .arg(detail->height())));
        QVERIFY(detail->geometry().bottom() < row.top()); // above its row

        // Asking to confirm the deletion, it stays where it is.
        const QRect shown = detail->geometry();
        // Entering the confirm step must not move the popup.
        child<QAbstractButton>(*detail, QStringLiteral("detail.delete"))->click();
        QVERIFY(detail->confirming());
        QCOMPARE(detail->geometry(), shown);
    }

    // ---- accessible names
    // ------------------------------------------------------------------------

    void accessibleNames_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");

        // The compact rows need the popup; the error label has a name only after a refused add,
        // which the test triggers for every compact row.
        QTest::newRow("quick-add field") << true << u"quickAdd.field"_s << u"添加今天的提醒"_s;
        QTest::newRow("quick-add button") << true << u"quickAdd.submit"_s << u"添加"_s;
        QTest::newRow("quick-add form") << true << u"quickAdd.compose"_s << u"选类型和时间"_s;
        QTest::newRow("quick-add store")
            << true << u"quickAdd.dukaStore"_s << u"Duka Store：挑个场景，填两项就能用"_s;
        QTest::newRow("quick-add error") << true << u"quickAdd.error"_s << u"额度已用完"_s;
        QTest::newRow("search field") << false << u"search.field"_s << u"搜索提醒"_s;
        QTest::newRow("search clear") << false << u"search.clear"_s << u"清除搜索"_s;
        // The name says 1 of 4 because the full-panel rows search for 周.
        QTest::newRow("search counter")
            << false << u"search.counter"_s << u"显示 1 条，共 4 条进行中的提醒"_s;
        QTest::newRow("detail edit") << false << u"detail.edit"_s << u"编辑"_s;
        QTest::newRow("detail delete") << false << u"detail.delete"_s << u"删除这条提醒"_s;
        QTest::newRow("detail cancel") << false << u"detail.cancelDelete"_s << u"取消"_s;
        QTest::newRow("detail confirm") << false << u"detail.confirmDelete"_s << u"确认删除"_s;
    }

    // The full-panel rows open the detail of 周会 under the search 周, so the search bar and the
    // detail buttons are all present together.
    void accessibleNames()
    {
        QFETCH(bool, compact);
        QFETCH(QString, control);
        QFETCH(QString, name);
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        if (compact) {
            m_service.overrides.insert(u"create"_s, refused);
            quickAdd(*panel, QStringLiteral("买牛奶"));
            QVERIFY(waitUntil([&] {
                return !child<QuickAddCard>(*panel, QStringLiteral("quickAdd"))->error().isEmpty();
            }));
        } else {
            panel->setMode(PanelMode::all);
            store->setKeyword(QStringLiteral("周"));
            runPendingEvents();
            PanelListView *list = child<PanelListView>(*panel, QStringLiteral("content.all"));
            list->toggleDetail(list->panelModel()->indexOfReminder(QStringLiteral("t")));
        }

        QWidget *widget = child(*panel, control);
        QVERIFY(widget);
        QCOMPARE(accessibleName(widget), name);
        // For an icon-only button (one with empty text) the accessible name must also equal its
        // tooltip.
        if (const auto *button = qobject_cast<QAbstractButton *>(widget);
            button && button->text().isEmpty())
            QCOMPARE(name, button->toolTip());
    }

    // Every control of the quick add, the search bar and the detail, shown or not, has a name.
    void everyControlIsNamed()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Both panels share one store; the quick add is taken from the popup, and the search bar
        // and the detail from the full panel.
        const auto compact = shownPanel(*auth, *store, true);
        const auto full = shownPanel(*auth, *store, false);
        full->setMode(PanelMode::all);
        PanelListView *list = child<PanelListView>(*full, QStringLiteral("content.all"));
        list->toggleDetail(list->panelModel()->indexOfReminder(QStringLiteral("t")));
        QVERIFY(list->actions()->detail());

        int checked = 0;
        for (const QWidget *owner :
            {child(*compact, QStringLiteral("quickAdd")), child(*full, QStringLiteral("search")),
                static_cast<QWidget *>(list->actions()->detail())}) {
            QVERIFY(owner);
            // findChildren also returns hidden widgets, so controls that are not showing are
            // checked too.
            for (QWidget *widget : owner->findChildren<QWidget *>()) {
                // Only buttons, line edits and plain-text edits must have a name; labels and
                // containers are skipped.
                if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget)
                    && !qobject_cast<QPlainTextEdit *>(widget))
                    continue;
                QVERIFY2(!accessibleName(widget).isEmpty(), qPrintable(widget->objectName()));
                ++checked;
            }
        }
        // Ten controls in all: 4 in the quick add, 2 in the search bar and 4 in the detail, in the
        // order of the owners above.
        QCOMPARE(checked, 4 + 2 + 4);
    }
};

QTEST_MAIN(TestPanelInputs)
#include "tst_panelinputs.moc"
