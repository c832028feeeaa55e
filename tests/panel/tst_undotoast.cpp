// The toast that offers to take back a complete or delete, in a shown panel under the offscreen
// platform with real stores against a loopback service: its text and names, five seconds on the
// test's clock, 撤销 handing the change back to the service, a newer change replacing an older
// one, the ways it closes, and a refused undo.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AuthStore.h"
#include "panel/PanelFooter.h"
#include "panel/PanelView.h"
#include "panel/UndoToast.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ReminderStore::UndoKind;

// Searches the panel's children recursively and returns the first UndoToast found, or null when
// there is none; appearsForFiveSeconds checks for null before using it.
UndoToast *toastOf(const PanelView &panel)
{
    return panel.findChild<UndoToast *>();
}

// Scans the store's current items for a matching id; when none matches it returns a
// default-constructed Reminder instead of failing.
Reminder item(const ReminderStore &store, const QString &id)
{
    for (const Reminder &reminder : store.items()) {
        if (reminder.id == id)
            return reminder;
    }
    return {};
}

// Lets data-driven rows pick the store call: complete for Kind::complete, remove for any other
// kind; both take the auth store and return a task that the caller awaits.
QCoro::Task<> change(ReminderStore &store, AuthStore &auth, Kind kind, const Reminder &reminder)
{
    return kind == Kind::complete ? store.complete(reminder, auth) : store.remove(reminder, auth);
}

} // namespace

class TestUndoToast final : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function: it is started once in initTestCase and reset, then given
    // fresh reminders, in init before each test.
    FakeReminderService m_service;

    // Two pending reminders, "a" due today and "b" tomorrow.
    void serveReminders()
    {
        // The row-driven tests change only "a"; aNewerChangeReplacesTheOffer also removes "b", so
        // the undo of that second change can be told apart by its title.
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"a"_s, u"2026-05-07"_s, u"todo"_s, u"交房租"_s),
                reminderJson(u"b"_s, u"2026-05-08"_s, u"weekly"_s, u"周会"_s)}));
    }

    // Clicks 撤销 and waits for the refresh that follows the undo.
    void clickUndo(UndoToast &toast, const ReminderStore &store)
    {
        // Clearing first makes the count measure only requests sent after the click, so one
        // "reminders" fetch with loading false means the refresh that follows the undo has
        // finished.
        m_service.clearRequests();
        QTest::mouseClick(toast.undoButton(), Qt::LeftButton);
        QVERIFY(
            waitUntil([&] { return m_service.count(u"reminders"_s) == 1 && !store.loading(); }));
    }

private Q_SLOTS:
    // A service that fails to start fails initTestCase, and with it the whole run.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        serveReminders();
    }

    // The four rows cover both kinds of change in the main window and in the compact popup; text
    // is what both the label and its accessible name must read.
    void appearsForFiveSeconds_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("text");

        QTest::newRow("complete, main window") << Kind::complete << false << u"已完成"_s;
        QTest::newRow("delete, main window") << Kind::remove << false << u"已删除"_s;
        QTest::newRow("complete, popup") << Kind::complete << true << u"已完成"_s;
        QTest::newRow("delete, popup") << Kind::remove << true << u"已删除"_s;
    }

    void appearsForFiveSeconds()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, compact);
        QFETCH(QString, text);
        // The clock is installed before anything else is built, and only clock->elapse moves it,
        // so the toast's timeout below is reached on test time.
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        UndoToast *toast = toastOf(*panel);
        QVERIFY(toast);
        QVERIFY(!toast->isVisible());

        // awaitTask returns once the change has finished, and the toast must already be visible
        // then, without further event processing.
        awaitTask(change(*store, *auth, kind, item(*store, u"a"_s)));

        QVERIFY(toast->isVisible());
        QCOMPARE(toast->textLabel()->text(), text);
        QCOMPARE(accessibleName(toast->textLabel()), text);
        QCOMPARE(toast->undoButton()->text(), u"撤销"_s);
        QCOMPARE(accessibleName(toast->undoButton()), u"撤销"_s);
        // Only the TabFocus bit is tested, so StrongFocus, which includes it, passes too.
        QVERIFY(toast->undoButton()->focusPolicy() & Qt::TabFocus);
        // At the bottom of the panel, over the body and just above the footer.
        const QWidget *footer = child(*panel, u"footer"_s);
        // The bottom edge must be above the footer and the top edge within three toast heights of
        // it: with a 40-pixel toast and the footer at y 500, the top must be below 380 and the
        // bottom above 500.
        QVERIFY(toast->geometry().bottom() < footer->y());
        QVERIFY(toast->geometry().top() > footer->y() - 3 * toast->height());

        // Checking at one millisecond before shownFor and again at shownFor pins the hiding to
        // exactly that moment, with no slack either way.
        clock->elapse(UndoToast::shownFor - 1ms);
        QVERIFY(toast->isVisible());
        clock->elapse(1ms);
        QVERIFY(!toast->isVisible());
    }

    // op is the service operation the undo must send: a completion is taken back by setStatus, a
    // delete by create.
    void undoTakesTheChangeBack_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("op");

        QTest::newRow("complete") << Kind::complete << u"setStatus"_s;
        QTest::newRow("delete") << Kind::remove << u"create"_s;
    }

    void undoTakesTheChangeBack()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, op);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        UndoToast *toast = toastOf(*panel);
        awaitTask(change(*store, *auth, kind, item(*store, u"a"_s)));

        clickUndo(*toast, *store);

        QVERIFY(!toast->isVisible());
        QCOMPARE(m_service.count(op), 1);
        // Both operations carry their fields under data; only the setStatus body is checked for a
        // top-level id, while for create the test checks title and type.
        const QJsonObject data = m_service.bodyOf(op).value(u"data"_s).toObject();
        if (kind == Kind::complete) {
            QCOMPARE(m_service.bodyOf(op).value(u"id"_s).toString(), u"a"_s);
            QCOMPARE(data.value(u"status"_s).toString(), u"active"_s);
        } else {
            QCOMPARE(data.value(u"title"_s).toString(), u"交房租"_s);
            QCOMPARE(data.value(u"type"_s).toString(), u"todo"_s);
        }
        // "a" is looked up afresh after the refresh, so this passes only if the reloaded items
        // hold it again and it sits in the pending cache.
        QVERIFY(store->pendingCache().contains(item(*store, u"a"_s)));
        QCOMPARE(store->errorText(), std::nullopt);
    }

    void aNewerChangeReplacesTheOffer()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        UndoToast *toast = toastOf(*panel);
        awaitTask(store->complete(item(*store, u"a"_s), *auth));
        // Three seconds plus three more is six, past the first offer's five seconds but only three
        // into the second's, so a toast still showing proves the timer restarted.
        clock->elapse(3s);

        awaitTask(store->remove(item(*store, u"b"_s), *auth));

        QCOMPARE(toast->textLabel()->text(), u"已删除"_s);
        // Five seconds from the newer change, not the first.
        clock->elapse(3s);
        QVERIFY(toast->isVisible());
        clickUndo(*toast, *store);
        // The first offer is gone: no setStatus is sent, and the single create carries the title
        // of "b".
        QCOMPARE(m_service.ops().count(u"setStatus"_s), 0);
        QCOMPARE(m_service.count(u"create"_s), 1);
        QCOMPARE(
            m_service.bodyOf(u"create"_s).value(u"data"_s).toObject().value(u"title"_s).toString(),
            u"周会"_s);
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("signing out") << u"signOut"_s;
    }

    void closes()
    {
        QFETCH(QString, how);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        // Escape goes to the focus widget, which needs an active window, so the panel is activated
        // and awaited before the button takes focus.
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        UndoToast *toast = toastOf(*panel);
        awaitTask(store->complete(item(*store, u"a"_s), *auth));
        QVERIFY(toast->isVisible());

        if (how == u"escape") {
            toast->undoButton()->setFocus();
            // The key is sent to whatever QApplication reports as focused, the route a real key
            // press takes.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auth->logout();
        }

        // Closed itself, not only out of sight with the signed-in content.
        QVERIFY(toast->isHidden());
    }

    void aRefusedUndoShowsTheReason()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        UndoToast *toast = toastOf(*panel);
        awaitTask(store->complete(item(*store, u"a"_s), *auth));
        // The reply keeps HTTP 200 and puts the refusal in the body's code and msg; it is
        // installed after the completion, so only the undo meets it.
        m_service.overrides.insert(
            u"setStatus"_s, CannedResponse {200, R"({"code":500,"msg":"服务器开小差了"})"});

        clickUndo(*toast, *store);

        // The error is polled on its own, since it need not be set by the time clickUndo returns;
        // the body's msg must reach both errorText and the panel's error.text label.
        QVERIFY(waitUntil([&] { return store->errorText().has_value(); }));
        QCOMPARE(store->errorText(), std::optional<QString>(u"服务器开小差了"_s));
        QCOMPARE(child<QLabel>(*panel, u"error.text"_s)->text(), u"服务器开小差了"_s);
    }
};

// QTEST_MAIN creates a QApplication, which the shown panels need.
QTEST_MAIN(TestUndoToast)
#include "tst_undotoast.moc"
