/*
 * Tests the window placement and lock-down that run when the application becomes active, and the
 * handling of a reopen request. Placement alone is checked through snappedTopLeft with fixed
 * rectangles. The other tests build a TokalaApp, open windows by id and move them to known points.
 * They then call applicationDidBecomeActive or applicationShouldHandleReopen directly and compare
 * positions, sizes, window states, flags and the active window. Tests block qApp's signals while
 * they set windows up, so only an explicit call or, in one test, an emitted state change runs the
 * delegate.
 */
#include "WindowKeys.h"

#include "app/AppDelegate.h"
#include "app/Shared.h"
#include "app/TokalaApp.h"

#include <QApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using tokala::AppDelegate;
using tokala::TokalaApp;

namespace {
// Both states that the lock-down clears; masking a window state with this and comparing the result
// to an empty set checks that neither one is left.
constexpr Qt::WindowStates oversized = Qt::WindowMaximized | Qt::WindowFullScreen;

// Area of the primary screen that is left once panels are taken out; the placement expectations
// add 12 to its top.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Opens a window and puts it where the test wants it, before any activation can place it.
QWidget *openAt(TokalaApp &app, const QString &id, QPoint position)
{
    // windowIdOf turns the test's string id into a window id; open may give null, in which case
    // the move is skipped and the caller gets null.
    QWidget *window = app.windows().open(tokala::test::windowIdOf(id));
    if (window)
        window->move(position);
    return window;
}

// Event filter that counts Hide events on the widget it watches, so a test can tell whether a
// change of flags took the window off the screen.
class HideCounter final : public QObject
{
public:
    int hides = 0;

protected:
    // Counts each Hide and hands every event on unchanged, because the base QObject::eventFilter
    // returns false.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

class TestAppDelegate final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::primaryScreen());
        // Room for a 336 px window between the margins, so that x = 200 is left alone.
        QVERIFY(available().width() >= 600);
        // The left edge plus the 20 px margin is at most 200, so snapping leaves x = 200 alone and
        // moves only y to the top plus 12.
        QVERIFY(available().left() + 20 <= 200);
    }

    // Hides every top-level widget after each test, so windows left by one test are not visible in
    // the next.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    // The rule behind these rows: y is the available top + 12, and x is clamped between left + 20
    // and (left + width) − frame width − 20. For example, 1920 − 20 − 336 = 1564. On a 300 px
    // screen the upper bound is 300 − 20 − 336 = −56, which is below the lower bound of 20, and
    // the result is −56.
    void snappedTopLeft_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");

        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("inside the margins")
            << QRect(300, 400, 336, 596) << screen << QPoint(300, 12);
        QTest::newRow("on the left margin") << QRect(20, 0, 336, 596) << screen << QPoint(20, 12);
        QTest::newRow("too far left") << QRect(5, 700, 336, 596) << screen << QPoint(20, 12);
        QTest::newRow("off screen to the left")
            << QRect(-400, 50, 336, 596) << screen << QPoint(20, 12);
        QTest::newRow("on the right margin")
            << QRect(1564, 100, 336, 596) << screen << QPoint(1564, 12);
        QTest::newRow("too far right") << QRect(1700, 100, 336, 596) << screen << QPoint(1564, 12);
        // Narrower than the window plus both margins: the right margin wins.
        QTest::newRow("narrow screen")
            << QRect(100, 100, 336, 596) << QRect(0, 0, 300, 800) << QPoint(-56, 12);
        // A panel on the left and on top of the screen shrink the available area.
        QTest::newRow("panels on the left and top")
            << QRect(10, 500, 336, 596) << QRect(48, 32, 1872, 1048) << QPoint(68, 44);
        // A screen whose origin is not zero: x = 100 lies left of 1920 + 20, so it snaps to 1940.
        QTest::newRow("second screen to the right")
            << QRect(100, 100, 336, 596) << QRect(1920, 0, 2560, 1440) << QPoint(1940, 12);
        // A screen above the primary one: the frame's own y plays no part, x = 3000 clamps to
        // 1564, and y becomes −1080 + 12.
        QTest::newRow("second screen above")
            << QRect(3000, -900, 336, 596) << QRect(0, -1080, 1920, 1040) << QPoint(1564, -1068);
    }

    // snappedTopLeft is a pure function of the two rectangles, so no window or real screen is
    // involved.
    void snappedTopLeft()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        QCOMPARE(tokala::snappedTopLeft(frame, available), topLeft);
    }

    // The first activation snaps the main window, gives it the fixed 336 × 596 size and sets
    // sizedThisLaunch. Later activations leave its position alone but still clear full screen and
    // strip the maximise button hint.
    void becomingActivePlacesTheMainWindowOnlyOnce()
    {
        // While this blocker lives, qApp's state changes reach no one, so the delegate runs only
        // through the explicit calls below.
        const QSignalBlocker noAutomaticActivation(qApp);
        TokalaApp app;
        AppDelegate &delegate = app.delegate();
        QWidget *main = openAt(app, u"main"_s, {200, 300});
        QVERIFY(!delegate.sizedThisLaunch());

        delegate.applicationDidBecomeActive();
        QVERIFY(delegate.sizedThisLaunch());
        // x = 200 is already inside the margins, so only y moves, to the available top plus 12.
        QCOMPARE(main->pos(), QPoint(200, available().top() + 12));
        QCOMPARE(main->size(), QSize(336, 596));

        // From now on the user's placement stands; the lock-down is repeated every time.
        for (const QPoint moved : {QPoint(230, 150), QPoint(5, 40)}) {
            main->move(moved);
            main->setWindowState(Qt::WindowFullScreen);
            delegate.applicationDidBecomeActive();
            QVERIFY(delegate.sizedThisLaunch());
            QCOMPARE(main->windowState() & oversized, Qt::WindowStates());
            // Polled until the moved position holds, since leaving full screen may settle only
            // through later window events.
            QTRY_COMPARE(main->pos(), moved);
        }

        // Puts the maximise hint back; the next activation must strip it again and keep the window
        // shown at the last position the user chose.
        main->setWindowFlags(main->windowFlags() | Qt::WindowMaximizeButtonHint);
        main->show();
        delegate.applicationDidBecomeActive();
        QVERIFY(!main->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(main->isVisible());
        QCOMPARE(main->pos(), QPoint(5, 40));
    }

    // The three ways the main window can be off the screen while another window is shown.
    void mainWindowOffScreenWaitsForALaterActivation_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("never opened") << u"never opened"_s;
        QTest::newRow("closed") << u"closed"_s;
        QTest::newRow("minimised") << u"minimised"_s;
    }

    // While the main window is off screen, activation places nothing and sizedThisLaunch stays
    // false, even after two calls. The one-time placement waits for the first activation that
    // finds the main window shown.
    void mainWindowOffScreenWaitsForALaterActivation()
    {
        QFETCH(QString, situation);
        const QSignalBlocker noAutomaticActivation(qApp);
        TokalaApp app;
        AppDelegate &delegate = app.delegate();
        // Another window is on screen meanwhile; it is not the main window.
        QWidget *store = openAt(app, u"dukaStore"_s, {300, 300});
        if (situation != u"never opened") {
            QWidget *main = openAt(app, u"main"_s, {200, 300});
            if (situation == u"closed")
                main->close();
            else
                main->showMinimized();
        }

        delegate.applicationDidBecomeActive();
        delegate.applicationDidBecomeActive();
        QVERIFY(!delegate.sizedThisLaunch());
        QCOMPARE(store->pos(), QPoint(300, 300));
        // find can give null when the main window was never opened; when it gives a window, that
        // window must still be where it was put.
        if (QWidget *main = app.windows().find(tokala::WindowId::main))
            QCOMPARE(main->pos(), QPoint(200, 300));

        // Once the main window is shown again, the next activation does the first placement, and
        // the other window still stays where it was.
        QWidget *main = openAt(app, u"main"_s, {200, 300});
        delegate.applicationDidBecomeActive();
        QVERIFY(delegate.sizedThisLaunch());
        QCOMPARE(main->pos(), QPoint(200, available().top() + 12));
        QCOMPARE(store->pos(), QPoint(300, 300));
    }

    void theMainWindowIsFoundByItsTitle()
    {
        const QSignalBlocker noAutomaticActivation(qApp);
        TokalaApp app;
        QWidget *main = openAt(app, u"main"_s, {200, 300});
        main->setWindowTitle(u"嘟卡"_s);
        QWidget *store = openAt(app, u"dukaStore"_s, {250, 300});
        store->setWindowTitle(u"嘟卡提醒"_s);

        app.delegate().applicationDidBecomeActive();
        QCOMPARE(store->pos(), QPoint(250, available().top() + 12));
        QCOMPARE(main->pos(), QPoint(200, 300));
    }

    // The application becoming the active one is what runs did-become-active.
    void followsTheApplicationState_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::addColumn<bool>("placed");
        QTest::newRow("active") << Qt::ApplicationActive << true;
        QTest::newRow("inactive") << Qt::ApplicationInactive << false;
        QTest::newRow("hidden") << Qt::ApplicationHidden << false;
        QTest::newRow("suspended") << Qt::ApplicationSuspended << false;
    }

    // Signals are blocked only while the window is opened. The emitted applicationStateChanged
    // then reaches the delegate, and only ApplicationActive leads to placement.
    void followsTheApplicationState()
    {
        QFETCH(Qt::ApplicationState, state);
        QFETCH(bool, placed);

        TokalaApp app;
        QWidget *main = nullptr;
        {
            const QSignalBlocker notYet(qApp);
            main = openAt(app, u"main"_s, {200, 300});
        }
        // Emitted by hand, so each state can be tried without a real change of focus.
        Q_EMIT qApp->applicationStateChanged(state);
        QCOMPARE(app.delegate().sizedThisLaunch(), placed);
        QCOMPARE(main->pos(), placed ? QPoint(200, available().top() + 12) : QPoint(200, 300));
    }

    // flagsChange says whether lockDown must rewrite the flags. Rows that already hold
    // withoutMaximiseButton(Qt::Window) only have their state cleared.
    void lockDown_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<Qt::WindowStates>("state");
        QTest::addColumn<bool>("flagsChange");

        const Qt::WindowFlags locked = tokala::withoutMaximiseButton(Qt::Window);
        const Qt::WindowFlags withMaximise = Qt::Window | Qt::CustomizeWindowHint
            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;

        QTest::newRow("already locked") << locked << Qt::WindowStates() << false;
        QTest::newRow("maximised") << locked << Qt::WindowStates(Qt::WindowMaximized) << false;
        QTest::newRow("full screen") << locked << Qt::WindowStates(Qt::WindowFullScreen) << false;
        QTest::newRow("maximise button") << withMaximise << Qt::WindowStates() << true;
        QTest::newRow("full-screen button")
            << (locked | Qt::WindowFullscreenButtonHint) << Qt::WindowStates() << true;
        // Plain Qt::Window lacks CustomizeWindowHint, which must be set afterwards, so even a
        // default frame gets new flags.
        QTest::newRow("default frame") << Qt::WindowFlags(Qt::Window) << Qt::WindowStates() << true;
        QTest::newRow("everything at once")
            << withMaximise << Qt::WindowStates(Qt::WindowFullScreen | Qt::WindowMaximized) << true;
    }

    // lockDown is static and works on any widget. It must clear the maximised and full-screen
    // states and leave a visible Window with a customised frame that has title and close hints but
    // no maximise or full-screen button.
    void lockDown()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(Qt::WindowStates, state);
        QFETCH(bool, flagsChange);

        QWidget window(nullptr, flags);
        window.resize(336, 596);
        window.show();
        window.setWindowState(state);
        // The counter is installed only after the window is exposed, so it counts only what
        // lockDown does.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HideCounter counter;
        window.installEventFilter(&counter);

        // In Qt, setting a widget's flags hides it, so the visibility check shows that lockDown
        // shows the window again, and the hide count shows whether the flags were touched.
        AppDelegate::lockDown(&window);

        QCOMPARE(window.windowState() & oversized, Qt::WindowStates());
        const Qt::WindowFlags after = window.windowFlags();
        QVERIFY(after.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!after.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!after.testFlag(Qt::WindowFullscreenButtonHint));
        QVERIFY(after.testFlag(Qt::WindowTitleHint));
        QVERIFY(after.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(after & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(window.isVisible());
        // Untouched flags mean the window never left the screen.
        QCOMPARE(counter.hides > 0, flagsChange);
        // Rows marked flagsChange must end with different flags; the others must end with exactly
        // the flags they started with.
        QCOMPARE(after != flags, flagsChange);
    }

    // Each row opens windows in a given order, then closes or minimises some of them. If the main
    // window is visible, it ends active. Otherwise every visible window stays shown and the first
    // of them is active. With none visible, the first one opened is brought back alone.
    void reopen_data()
    {
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QStringList>("minimised");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("shownAfter");

        const QStringList none;
        const QStringList all {u"main"_s, u"dukaStore"_s, u"newReminder"_s};
        QTest::newRow("all visible: the main one comes forward")
            << all << none << none << u"main"_s << all;
        QTest::newRow("main visible, listed last") << QStringList {u"newReminder"_s,
            u"main"_s} << none << none << u"main"_s << QStringList {u"newReminder"_s, u"main"_s};
        QTest::newRow("main closed: the visible ones come forward")
            << all << QStringList {u"main"_s} << none << u"dukaStore"_s
            << QStringList {u"dukaStore"_s, u"newReminder"_s};
        QTest::newRow("all closed: the first of the list")
            << QStringList {u"newReminder"_s, u"main"_s}
            << QStringList {u"newReminder"_s, u"main"_s} << none << u"newReminder"_s
            << QStringList {u"newReminder"_s};
        QTest::newRow("only minimised: the first of the list")
            << QStringList {u"main"_s, u"dukaStore"_s} << QStringList {u"dukaStore"_s}
            << QStringList {u"main"_s} << u"main"_s << QStringList {u"main"_s};
        // With no windows at all, reopen must still report it was handled and must create nothing.
        QTest::newRow("no window yet: nothing") << none << none << none << QString() << none;
    }

    void reopen()
    {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, minimised);
        QFETCH(QString, active);
        QFETCH(QStringList, shownAfter);

        const QSignalBlocker noAutomaticActivation(qApp);
        TokalaApp app;
        for (const QString &id : opened)
            QVERIFY(app.windows().open(tokala::test::windowIdOf(id)));
        for (const QString &id : closed)
            app.windows().find(tokala::test::windowIdOf(id))->close();
        for (const QString &id : minimised)
            app.windows().find(tokala::test::windowIdOf(id))->showMinimized();
        // The focus sits on another window than the one expected to get it.
        for (QWidget *window : app.windows().windows()) {
            if (tokala::isOnScreen(window) && window->objectName() != active) {
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                break;
            }
        }

        // The delegate is told whether any window is visible, and it must report the reopen as
        // handled in every row.
        QVERIFY(app.delegate().applicationShouldHandleReopen(app.windows().hasVisibleWindows()));

        QStringList shown;
        for (QWidget *window : app.windows().windows()) {
            if (tokala::isOnScreen(window))
                shown.append(window->objectName());
        }
        shownAfter.sort();
        shown.sort();
        QCOMPARE(shown, shownAfter);
        // Reopen only shows windows that already exist: the count stays at the number opened.
        QCOMPARE(app.windows().windows().size(), opened.size());
        if (active.isEmpty()) {
            QVERIFY(app.windows().windows().isEmpty());
        } else {
            QWidget *expected = app.windows().find(tokala::test::windowIdOf(active));
            QVERIFY(QTest::qWaitForWindowActive(expected));
            QCOMPARE(QApplication::activeWindow(), expected);
        }
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
