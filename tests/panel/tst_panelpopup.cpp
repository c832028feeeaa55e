// The panel as the tray popup shows it, under the offscreen platform with real stores against a
// loopback service: the footer's way back to the main window, what the refresh button shows while
// the store refreshes and after, and where the keyboard is when the popup opens.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AccountGate.h"
#include "account/AuthStore.h"
#include "account/LoginView.h"
#include "app/Popover.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The panel's clock (BeijingClock::shared()) is never started here, so it keeps the time it was
// made at: 09:41 in Beijing, a time the device's clock never shows in these tests.
QDateTime panelClockTime()
{
    return QDateTime::fromString(QStringLiteral("2026-05-07T09:41:00+08:00"), Qt::ISODate);
}

PanelView::Layout popupLayout()
{
    return {.compact = true, .inPopover = true};
}

} // namespace

class TestPanelPopup final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;

    void serveReminders()
    {
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"t"_s, u"2026-05-07"_s, u"todo"_s, u"周会"_s),
                reminderJson(u"s"_s, u"2026-05-09"_s, u"todo"_s, u"取快递"_s)}));
        m_service.data.insert(u"membership"_s,
            QJsonObject {
                {u"growth"_s, QJsonObject {{u"level_name"_s, u"Lv3"_s}, {u"quota"_s, 30}}}});
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {
                {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        const auto clock = MockClock::install(panelClockTime());
        QCOMPARE(BeijingClock::shared().now(), panelClockTime().toUTC());
    }

    void init() { m_service.reset(); }

    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    // ---- the way to the main window
    // ---------------------------------------------------------------

    void mainWindowButton_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("inPopover");

        QTest::newRow("tray popup") << true << true;
        QTest::newRow("main window") << false << false;
        QTest::newRow("compact, elsewhere") << true << false;
    }

    void mainWindowButton()
    {
        QFETCH(bool, compact);
        QFETCH(bool, inPopover);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, {.compact = compact, .inPopover = inPopover});

        auto *button = child<QAbstractButton>(*panel, QStringLiteral("footer.mainWindow"));
        QVERIFY(button);
        QCOMPARE(button->isVisible(), inPopover);
        if (!inPopover)
            return;
        QCOMPARE(button->toolTip(), QStringLiteral("打开主窗口"));
        QCOMPARE(accessibleName(button), QStringLiteral("打开主窗口"));
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->text(), QString());

        QSignalSpy opening(panel.get(), &PanelView::openMainWindowClicked);
        button->click();
        QCOMPARE(opening.count(), 1);
    }

    // ---- the refresh's feedback
    // -------------------------------------------------------------------

    void refreshShowsItsProgress_data()
    {
        QTest::addColumn<bool>("compact");

        QTest::newRow("popup") << true;
        QTest::newRow("window") << false;
    }

    void refreshShowsItsProgress()
    {
        QFETCH(bool, compact);
        const auto clock = MockClock::install(now());
        serveReminders();
        m_service.overrides.insert(u"reminders"_s, {200, R"({"code":500,"msg":"数据库忙"})"});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, {.compact = compact, .inPopover = compact});
        auto *refresh = child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"));
        auto *spinner = child<Spinner>(*panel, QStringLiteral("footer.refreshing"));
        auto *updated = child<QLabel>(*panel, QStringLiteral("footer.updated"));
        QVERIFY(refresh && spinner && updated);
        const QIcon icon = refresh->icon();

        // Nothing has been fetched yet: no time to tell.
        QVERIFY(store->errorText());
        QVERIFY(!updated->isVisible());
        QVERIFY(!spinner->isVisible());

        // While the store refreshes the spinner turns in place of the arrow.
        m_service.overrides.clear();
        bool spinning = false;
        bool arrowGone = false;
        QString described;
        connect(store.get(), &ReminderStore::loadingChanged, this, [&](bool loading) {
            if (!loading)
                return;
            spinning = spinner->isVisible() && spinner->isSpinning();
            arrowGone = refresh->icon().isNull();
            described = refresh->accessibleDescription();
        });
        refresh->click();
        QVERIFY(waitUntil([&] { return spinning && !store->loading(); }));
        QVERIFY(arrowGone);
        QCOMPARE(described, QStringLiteral("正在刷新"));
        QVERIFY(spinner->geometry().intersects(refresh->rect()));

        // Done: the arrow is back, with the time of the panel's clock in Beijing.
        QVERIFY(!spinner->isVisible());
        QCOMPARE(refresh->icon().cacheKey(), icon.cacheKey());
        QVERIFY(updated->isVisible());
        QCOMPARE(updated->text(), QStringLiteral("已更新 09:41"));
        QCOMPARE(refresh->accessibleDescription(), QStringLiteral("已更新 09:41"));
        QCOMPARE(accessibleName(refresh), QStringLiteral("刷新"));
        // The footer's row has room for all of it.
        for (QWidget *item : child(*panel, QStringLiteral("footer"))->findChildren<QWidget *>()) {
            if (item->isVisible() && item != spinner)
                QVERIFY2(item->width() >= item->sizeHint().width(), qPrintable(item->objectName()));
        }

        // A refresh that fails leaves the time of the last one that worked.
        m_service.overrides.insert(u"reminders"_s, {200, R"({"code":500,"msg":"数据库忙"})"});
        spinning = false;
        refresh->click();
        QVERIFY(waitUntil([&] { return spinning && !store->loading(); }));
        QVERIFY(store->errorText());
        QCOMPARE(updated->text(), QStringLiteral("已更新 09:41"));
        QVERIFY(!spinner->isVisible());
    }

    void signingOutForgetsTheTime()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, popupLayout());
        auto *updated = child<QLabel>(*panel, QStringLiteral("footer.updated"));
        QCOMPARE(updated->text(), QStringLiteral("已更新 09:41"));

        // Signed out while a refresh runs: the store forgets everything and stops loading.
        connect(store.get(), &ReminderStore::loadingChanged, auth.get(), [&](bool loading) {
            if (loading)
                auth->logout();
        });
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] { return auth->state() != AuthStore::LoginState::loggedIn; }));
        QVERIFY(!store->loading());
        QCOMPARE(updated->text(), QString());
    }

    // ---- the keyboard when the popup opens
    // --------------------------------------------------------

    void popupOpensOnTheQuickAdd_data()
    {
        QTest::addColumn<bool>("loaded"); // the store holds reminders before the popup opens

        QTest::newRow("store loaded") << true;
        QTest::newRow("first load") << false;
    }

    void popupOpensOnTheQuickAdd()
    {
        QFETCH(bool, loaded);
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Without reminders yet the body is a spinner while the first refresh runs.
        if (loaded)
            awaitTask(store->load(*auth, true));
        Popover popover;
        popover.setContent(
            [&] { return std::make_unique<PanelView>(*auth, *store, popupLayout()); });
        popover.buildContent();
        auto *field = child<QLineEdit>(popover, QStringLiteral("quickAdd.field"));
        auto *level = child<QAbstractButton>(popover, QStringLiteral("header.level"));
        QVERIFY(field && level);

        for (int opening = 0; opening < 2; ++opening) {
            // Opening refreshes the store.
            QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
            popover.showAt(QRect(200, 10, 20, 20));
            QVERIFY(QTest::qWaitForWindowActive(&popover));
            QVERIFY(waitUntil([&] { return loading.count() >= 2 && !store->loading(); }));
            QVERIFY(field->isVisible());
            QCOMPARE(level->isVisible(), true); // what used to take the keyboard first
            QCOMPARE(QApplication::focusWidget(), field);

            // Typing goes into the field at once.
            QTest::keyClick(popover.windowHandle(), Qt::Key_A);
            QTest::keyClick(popover.windowHandle(), Qt::Key_B);
            QCOMPARE(field->text(), QStringLiteral("ab"));
            field->clear();

            // The next opening starts there again, wherever the keyboard was left.
            level->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), level);
            popover.dismiss();
        }
    }

    void signedOutPopupFocusesTheLogin()
    {
        const auto auth = m_service.makeAuth(false);
        const auto store = m_service.makeStore();
        Popover popover;
        popover.setContent(
            [&] { return std::make_unique<PanelView>(*auth, *store, popupLayout()); });
        // Nothing is built until the popup first opens.
        QVERIFY(!popover.content());
        popover.showAt(QRect(200, 10, 20, 20));
        const auto *panel = static_cast<PanelView *>(popover.content());
        QVERIFY(panel);
        QCOMPARE(panel->initialFocus(), nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&popover));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(panel->gate()->loginView()->isAncestorOf(focus));
    }
};

QTEST_MAIN(TestPanelPopup)
#include "tst_panelpopup.moc"
