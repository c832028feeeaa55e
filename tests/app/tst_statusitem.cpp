// The tray side of the delegate: the bell and its badge, the click that prefers an open main
// window to the popover, the popover itself and the missing-tray warning.
#include "MockClock.h"
#include "Settle.h"
#include "WindowKeys.h"

#include "app/AppDelegate.h"
#include "app/MissingTrayAlert.h"
#include "app/Popover.h"
#include "app/StatusItem.h"
#include "app/WindowRegistry.h"
#include "platform/UserDefaults.h"
#include "ui/Brand.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tokala::AppDelegate;
using tokala::Popover;
using tokala::WindowRegistry;
using tokala::test::MockClock;
using tokala::test::runPendingEvents;

namespace {
// Kept short so the tests can step the mock clock past them: missingTrayWarningIsShownOnceEver
// expects no warning at 30 + 60 - 1 = 89 ms of mock time and exactly one at 90 ms.
constexpr auto trayCheckDelay = 30ms;
constexpr auto trayPatience = 60ms;

// The fixed instant handed to MockClock::install; after that the tests move time only through
// elapse().
const QDateTime start(QDate(2026, 5, 7), QTime(9, 0), Qt::UTC);

// The popover's stand-in panel: a text field, to see where the keyboard goes.
std::unique_ptr<QWidget> fieldPanel()
{
    // The focus proxy passes any focus given to the panel on to the line edit, which is how
    // popoverTakesTheKeyboard finds its typed text in the child named "field". The layout and the
    // field have the panel as parent, so they are deleted with it.
    auto panel = std::make_unique<QWidget>();
    auto *field = new QLineEdit(panel.get());
    field->setObjectName(u"field"_s);
    auto *layout = new QVBoxLayout(panel.get());
    layout->addWidget(field);
    panel->setFocusProxy(field);
    return panel;
}

// The program's three windows with empty content, and a delegate whose tray side runs on things
// the test controls.
class Harness final
{
public:
    // Each hook reads harness state when it is called, not when it is built. todayCount returns
    // whatever count holds at that moment, so a test sets count before launchTraySide or before it
    // calls countChanged. watchCount keeps a refresher that captures the loop by reference.
    // trayAvailable stays fixed for the harness's whole life. Delay, retry and patience are tens
    // of milliseconds, so the warning tests can step past them quickly.
    explicit Harness(const QString &settingsFile, bool trayAvailable = true)
        : m_delegate(m_windows,
            {
                .popoverContent = &fieldPanel,
                .todayCount = [this] { return count; },
                .watchCount
                = [this](tokala::BadgeLoop &loop) { countChanged = [&loop] { loop.refresh(); }; },
                .trayAvailable = [trayAvailable] { return trayAvailable; },
                .presentTrayWarning = [this] { ++warnings; },
                .defaults = [settingsFile] { return tokala::UserDefaults(settingsFile); },
                .quit = [this] { ++quits; },
                .trayCheckDelay = trayCheckDelay,
                .trayRetry = 10ms,
                .trayPatience = trayPatience,
            })
    {
        // Three scenes with empty content. The title given to main here is the same title the
        // click test gives another window, and that makes the tray click pick that other window
        // instead.
        m_windows.declare({tokala::WindowId::main, u"嘟卡提醒"_s, QSize(336, 596), {}});
        m_windows.declare({tokala::WindowId::dukaStore, u"Duka Store"_s, QSize(336, 596), {}});
        m_windows.declare({tokala::WindowId::newReminder, u"新建提醒"_s, QSize(336, 596), {}});
    }

    // Steps 7 to 10 of the start-up sequence.
    void launchTraySide()
    {
        // Called in start-up order. noStatusItemNoPopover runs only the first call, to show that
        // the popover needs the status item.
        m_delegate.configurePopover();
        m_delegate.createStatusItem();
        m_delegate.warnIfNoSystemTray();
        m_delegate.startBadgeLoop();
    }

    [[nodiscard]] WindowRegistry &windows() { return m_windows; }
    [[nodiscard]] AppDelegate &delegate() { return m_delegate; }
    [[nodiscard]] Popover &popover() { return m_delegate.popover(); }

    // The count as todayCount reports it. The badge sees a new value only after countChanged runs,
    // and badge() checks this by letting an hour pass first.
    qsizetype count = 0;
    // What the store's change signal does: the badge reads the count again.
    std::function<void()> countChanged;
    // Number of times presentTrayWarning has run; the tests expect 0 or 1.
    int warnings = 0;
    // Number of times the quit hook has run; trayMenu expects 1 only for the 退出 entry.
    int quits = 0;

private:
    // No activation reaches the delegate by itself; the tests call what they mean to test.
    QSignalBlocker m_noAutomaticActivation {qApp};
    // Declared before m_delegate, so it exists when it is passed to the delegate's constructor.
    // Members are destroyed in reverse order, so the delegate goes before the registry it refers
    // to.
    WindowRegistry m_windows;
    AppDelegate m_delegate;
};
} // namespace

class TestStatusItem final : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary directory for each test function, created in init(), so every Harness
    // starts from a settings file that no earlier test has written. Within one test, two harnesses
    // built on the same path share the file, and this is how missingTrayWarningIsShownOnceEver
    // sees the flag set by the first launch.
    std::unique_ptr<QTemporaryDir> m_dir;
    [[nodiscard]] QString settingsFile() const
    {
        return m_dir->filePath(u"tokala/settings.json"_s);
    }

private Q_SLOTS:
    // QtTest runs this before each test function, and again for each data row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Runs after each test. It hides every top-level widget, windows and popover included, so the
    // activePopupWidget and visibility checks in the next test find nothing left over.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    // A negative count gives the same plain bell and default tool tip as zero. Only a positive
    // count shows the filled badge and the "今天还有 N 件" tip.
    void badge_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("nothing left") << qsizetype(0) << u"bell"_s << u"嘟卡提醒"_s;
        QTest::newRow("three left") << qsizetype(3) << u"bell.badge.fill"_s << u"今天还有 3 件"_s;
        QTest::newRow("negative") << qsizetype(-1) << u"bell"_s << u"嘟卡提醒"_s;
    }

    // The badge is right from the loop's start, and follows the count when it changes.
    void badge()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, symbol);
        QFETCH(QString, toolTip);

        auto clock = MockClock::install(start);
        Harness harness(settingsFile());
        harness.count = count;
        harness.launchTraySide();
        tokala::StatusItem *item = harness.delegate().statusItem();
        QVERIFY(item);
        QCOMPARE(item->badge().symbol, symbol);
        QCOMPARE(item->toolTip(), toolTip);
        QVERIFY(!item->icon().isNull());
        // The icon must offer a 22×22 size, the size the loop below asks for.
        QVERIFY(item->icon().availableSizes().contains(QSize(22, 22)));
        // Drawn when asked for, at the size asked, in the brand colour; sharp on HiDPI.
        for (const qreal scale : {1.0, 2.0}) {
            const QImage drawn = item->icon().pixmap(QSize(22, 22), scale).toImage();
            QCOMPARE(drawn.size(), QSize(22, 22) * scale);
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y) {
                for (int x = 0; x < drawn.width() && !inked; ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    inked = pixel.alpha() == 255 && pixel.rgb() == tokala::Brand::primary.rgb();
                }
            }
            QVERIFY2(inked, "no pixel of the bell is drawn in the brand colour");
        }

        // Picks a count whose badge differs from the row's: 3 becomes 0, and both 0 and -1 become
        // 4. The checks below can then tell an update apart from no update.
        harness.count = count > 0 ? 0 : 4;
        const tokala::Badge next = tokala::badgeFor(harness.count);
        // An hour of mock time alone leaves the badge as it was. The badge follows the count only
        // when countChanged runs.
        clock->elapse(1h);
        QCOMPARE(item->badge().symbol, symbol);
        QVERIFY(harness.countChanged);
        harness.countChanged();
        QCOMPARE(item->badge(), next);
        QCOMPARE(item->toolTip(), next.toolTip);
    }

    void click_data()
    {
        QTest::addColumn<QStringList>("opened"); // in this order; the last one has the focus
        QTest::addColumn<QStringList>("minimised");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QString>("retitled"); // this window is given the title 嘟卡提醒
        QTest::addColumn<QString>("forward"); // the window the click brings forward, or none

        // The rows bear out the rule the click keeps: a shown, non-minimised window titled 嘟卡提醒 is
        // brought forward whatever its place in opening order, and otherwise the popover opens. In
        // the retitled row, main is closed and dukaStore carries that title, so dukaStore is the
        // one that comes forward.
        const QStringList none;
        QTest::newRow("main on screen, behind another")
            << QStringList {u"main"_s, u"dukaStore"_s} << none << none << QString() << u"main"_s;
        QTest::newRow("main on screen, listed last")
            << QStringList {u"newReminder"_s, u"main"_s} << none << none << QString() << u"main"_s;
        QTest::newRow("another window titled 嘟卡提醒")
            << QStringList {u"main"_s, u"dukaStore"_s} << none << QStringList {u"main"_s}
            << u"dukaStore"_s << u"dukaStore"_s;
        QTest::newRow("main minimised")
            << QStringList {u"main"_s, u"dukaStore"_s} << QStringList {u"main"_s} << none
            << QString() << QString();
        QTest::newRow("main closed") << QStringList {u"main"_s, u"dukaStore"_s} << none
                                     << QStringList {u"main"_s} << QString() << QString();
        QTest::newRow("main never opened")
            << QStringList {u"newReminder"_s} << none << none << QString() << QString();
        QTest::newRow("no window at all") << none << none << none << QString() << QString();
    }

    void click()
    {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, minimised);
        QFETCH(QStringList, closed);
        QFETCH(QString, retitled);
        QFETCH(QString, forward);

        Harness harness(settingsFile());
        harness.launchTraySide();
        for (const QString &id : opened)
            QVERIFY(harness.windows().open(tokala::test::windowIdOf(id)));
        for (const QString &id : minimised)
            harness.windows().find(tokala::test::windowIdOf(id))->showMinimized();
        for (const QString &id : closed)
            harness.windows().find(tokala::test::windowIdOf(id))->close();
        if (!retitled.isEmpty())
            harness.windows()
                .find(tokala::test::windowIdOf(retitled))
                ->setWindowTitle(u"嘟卡提醒"_s);
        // Waits for activation only when every opened window is plainly shown. After a minimise or
        // a close, the last window opened need not become active.
        if (!opened.isEmpty() && closed.isEmpty() && minimised.isEmpty())
            QVERIFY(QTest::qWaitForWindowActive(
                harness.windows().find(tokala::test::windowIdOf(opened.last()))));

        // Emits the item's own activation signal directly, with Trigger as the plain-click reason.
        // The harness's blocker acts on qApp and not on this item.
        Q_EMIT harness.delegate().statusItem()->activated(QSystemTrayIcon::Trigger);

        // An empty forward means the popover must open as the active popup while minimised windows
        // stay off screen. Otherwise the popover stays shut, and the named window must be on
        // screen and active.
        if (forward.isEmpty()) {
            QVERIFY(harness.popover().isVisible());
            QCOMPARE(QApplication::activePopupWidget(), &harness.popover());
            for (const QString &id : minimised)
                QVERIFY(!tokala::isOnScreen(harness.windows().find(tokala::test::windowIdOf(id))));
        } else {
            QVERIFY(!harness.popover().isVisible());
            QWidget *window = harness.windows().find(tokala::test::windowIdOf(forward));
            QVERIFY(tokala::isOnScreen(window));
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
    }

    // The keyboard goes to the popover's panel at once.
    void popoverTakesTheKeyboard()
    {
        Harness harness(settingsFile());
        harness.launchTraySide();
        harness.delegate().togglePopover();
        QVERIFY(QTest::qWaitForWindowExposed(&harness.popover()));

        auto *field = harness.popover().findChild<QLineEdit *>(u"field"_s);
        QVERIFY(field);
        QCOMPARE(QApplication::activePopupWidget(), &harness.popover());
        QTest::keyClicks(nullptr, u"abc"_s); // to whatever has the keyboard
        QCOMPARE(field->text(), u"abc"_s);
        // The popover takes the content size, 336×596, which is also the declared window size, and
        // it has no frame.
        QCOMPARE(harness.popover().size(), QSize(336, 596));
        QVERIFY(harness.popover().windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void clickingAgainClosesThePopover()
    {
        Harness harness(settingsFile());
        harness.launchTraySide();
        QWidget *content = nullptr;
        // Two open-and-close rounds. The second open must show the very panel the first one
        // showed, so the content is built once and then kept.
        for (int round = 0; round < 2; ++round) {
            harness.delegate().togglePopover();
            QVERIFY(harness.popover().isVisible());
            // The same panel every time.
            if (!content)
                content = harness.popover().content();
            QCOMPARE(harness.popover().content(), content);
            harness.delegate().togglePopover();
            QVERIFY(!harness.popover().isVisible());
        }
    }

    void aClickElsewhereThatClosedThePopoverCountsAsTheToggle_data()
    {
        QTest::addColumn<int>("afterMs"); // from the click to the icon's activation
        QTest::addColumn<bool>("opens");

        // The rows straddle the grace G. A toggle 0 ms or G - 1 ms after the outside click counts
        // as the click that closed the popover, and the popover stays shut. At exactly G the
        // toggle opens it again.
        const int grace = int(Popover::dismissGrace.count());
        QTest::newRow("at once") << 0 << false;
        QTest::newRow("just before the grace ends") << grace - 1 << false;
        QTest::newRow("once the grace has ended") << grace << true;
    }

    // A click on the tray icon first closes the popover as a click elsewhere; its activation,
    // arriving right after, must not open the popover again.
    void aClickElsewhereThatClosedThePopoverCountsAsTheToggle()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, opens);
        auto clock = MockClock::install(start);
        Harness harness(settingsFile());
        harness.launchTraySide();
        // The store window on the left, the popover (at the pointer) on the right.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The pointer sits near the bottom-right corner, so the popover opening at it lies away
        // from the store window placed at the top left. A click at (20, 20) inside the store
        // therefore lands outside the popover.
        QCursor::setPos(screen.bottomRight() - QPoint(10, 10));
        QWidget *store = harness.windows().open(tokala::WindowId::dukaStore);
        store->move(screen.topLeft());
        QVERIFY(QTest::qWaitForWindowExposed(store));
        harness.delegate().togglePopover();
        QVERIFY(harness.popover().isVisible());

        const QPoint elsewhere = store->geometry().topLeft() + QPoint(20, 20);
        QVERIFY(!harness.popover().geometry().contains(elsewhere));
        QTest::mouseClick(store->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        // Lets the popup handle the outside click and close before the test checks that it is
        // hidden and starts counting the grace.
        runPendingEvents();
        QVERIFY(!harness.popover().isVisible());
        // Steps the mock clock by the time from the outside click to the toggle that stands for
        // the icon's activation.
        clock->elapse(std::chrono::milliseconds(afterMs));
        harness.delegate().togglePopover();
        QCOMPARE(harness.popover().isVisible(), opens);
        if (opens)
            return;

        // Later on, a click opens it as usual.
        clock->elapse(Popover::dismissGrace);
        harness.delegate().togglePopover();
        QVERIFY(harness.popover().isVisible());
    }

    void trayMenu_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("opens"); // the window in front afterwards, or none

        QTest::newRow("打开主窗口") << u"打开主窗口"_s << u"main"_s;
        QTest::newRow("新建提醒") << u"新建提醒"_s << u"newReminder"_s;
        QTest::newRow("退出") << u"退出"_s << QString();
    }

    // The menu is the way back to a closed main window while the popover is open, as on any
    // Linux desktop.
    void trayMenu()
    {
        QFETCH(QString, choice);
        QFETCH(QString, opens);
        Harness harness(settingsFile());
        harness.launchTraySide();
        tokala::StatusItem *item = harness.delegate().statusItem();
        // The context menu is the item's own menu object, so the entries read here are the ones
        // the tray shows.
        QCOMPARE(item->contextMenu(), &item->menu());
        QStringList texts;
        QAction *chosen = nullptr;
        // Separators are skipped. The three entries must appear in exactly this order.
        for (QAction *action : item->menu().actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->text() == choice)
                chosen = action;
        }
        QCOMPARE(texts, (QStringList {u"打开主窗口"_s, u"新建提醒"_s, u"退出"_s}));
        // Main is opened and then closed, and the popover is opened: the case this menu exists
        // for.
        QVERIFY(harness.windows().open(tokala::WindowId::main));
        harness.windows().find(tokala::WindowId::main)->close();
        harness.delegate().togglePopover();
        QVERIFY(harness.popover().isVisible());

        chosen->trigger();

        // Only 退出 calls quit, and only once. The other two entries close the popover and bring
        // their window forward and make it active.
        QCOMPARE(harness.quits, opens.isEmpty() ? 1 : 0);
        if (!opens.isEmpty()) {
            QVERIFY(!harness.popover().isVisible());
            QWidget *window = harness.windows().find(tokala::test::windowIdOf(opens));
            QVERIFY(window && window->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
    }

    void otherActivationsDoNothing_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::newRow("context menu") << QSystemTrayIcon::Context;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown;
    }

    // Context, middle-click and Unknown activations all leave the popover shut; the Trigger reason
    // is covered by click().
    void otherActivationsDoNothing()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        Harness harness(settingsFile());
        harness.launchTraySide();
        Q_EMIT harness.delegate().statusItem()->activated(reason);
        QVERIFY(!harness.popover().isVisible());
    }

    // Only configurePopover runs. With no status item created, togglePopover leaves the popover
    // hidden.
    void noStatusItemNoPopover()
    {
        Harness harness(settingsFile());
        harness.delegate().configurePopover();
        harness.delegate().togglePopover();
        QVERIFY(!harness.popover().isVisible());
    }

    void popoverTopLeft_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");

        // The expected points fit a 336×596 popover centred on the anchor's QRect::center(), kept
        // 4 px clear of the anchor and then pushed inside the available area. Top panel: centre x
        // 1891 gives 1891 - 168 = 1723, but 1723 + 336 would pass 1920, so x becomes 1584; y is 24
        // + 4 = 28. Bottom panel: centre x 1711 gives 1543, and 444 + 596 = 1040 meets the
        // available bottom.
        const QRect fullHd(0, 0, 1920, 1080);
        QTest::newRow("top panel, right end")
            << QRect(1880, 0, 24, 24) << fullHd << QRect(0, 28, 1920, 1052) << QPoint(1584, 28);
        QTest::newRow("bottom panel")
            << QRect(1700, 1050, 24, 24) << fullHd << QRect(0, 0, 1920, 1040) << QPoint(1543, 444);
        // The popover goes below a pointer in the upper half and above one in the lower half.
        // Upper half: x is 960 - 168 = 792, and y is 401, the anchor's lower edge, plus 4, giving
        // 405. Lower half: y is 900 - 4 - 596 = 300.
        QTest::newRow("pointer in the upper half")
            << QRect(960, 400, 1, 1) << fullHd << fullHd << QPoint(792, 405);
        QTest::newRow("pointer in the lower half")
            << QRect(960, 900, 1, 1) << fullHd << fullHd << QPoint(792, 300);
        QTest::newRow("top left corner")
            << QRect(0, 0, 24, 24) << fullHd << fullHd << QPoint(0, 28);
        // Left panel: x is held at the available left edge, 48, and y is 1040 - 4 - 596 = 440,
        // which puts the popover above the anchor. Second screen: 4414 - 168 = 4246 would end past
        // 4480, so x becomes 4480 - 336 = 4144, and y is 30 + 4 = 34.
        QTest::newRow("left panel, bottom")
            << QRect(12, 1040, 24, 24) << fullHd << QRect(48, 0, 1872, 1080) << QPoint(48, 440);
        QTest::newRow("second screen to the right")
            << QRect(4400, 0, 30, 30) << QRect(1920, 0, 2560, 1440) << QRect(1920, 0, 2560, 1440)
            << QPoint(4144, 34);
        // Lower than the popover: its top edge stays on screen.
        QTest::newRow("short screen") << QRect(100, 0, 24, 24) << QRect(0, 0, 800, 500)
                                      << QRect(0, 0, 800, 500) << QPoint(0, 0);
    }

    void popoverTopLeft()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        // Calls the placement function directly with each row's geometry, so this test needs no
        // real screen or tray.
        QCOMPARE(tokala::popoverTopLeft(anchor, Popover::contentSize, screen, available), topLeft);
    }

    // With a tray that reports no geometry (as offscreen, and every StatusNotifierItem host), the
    // popover opens at the mouse pointer.
    void popoverOpensAtThePointerWithoutIconGeometry()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // A point 100 px above the screen centre. QTRY_COMPARE keeps retrying because the cursor
        // may reach this point only after the platform has handled the move.
        const QPoint pointer = screen->geometry().center() - QPoint(0, 100);
        QCursor::setPos(pointer);
        QTRY_COMPARE(QCursor::pos(), pointer);

        Harness harness(settingsFile());
        harness.launchTraySide();
        // The tray reports no geometry here, so the anchor falls back to a 1×1 rect at the
        // pointer. The popover must then sit where popoverTopLeft puts that anchor on the primary
        // screen.
        QVERIFY(harness.delegate().statusItem()->geometry().isEmpty());
        QCOMPARE(harness.delegate().statusItem()->anchor(), QRect(pointer, QSize(1, 1)));
        harness.delegate().togglePopover();
        QCOMPARE(harness.popover().pos(),
            tokala::popoverTopLeft(QRect(pointer, QSize(1, 1)), Popover::contentSize,
                screen->geometry(), screen->availableGeometry()));
    }

    void missingTrayWarningIsShownOnceEver()
    {
        auto clock = MockClock::install(start);
        {
            // The first launch without a tray, in its own scope, so its harness and delegate are
            // gone before the settings file is read back.
            Harness harness(settingsFile(), false);
            harness.launchTraySide();
            QCOMPARE(harness.warnings, 0);
            // Warned once a tray has failed to appear for the whole patience.
            clock->elapse(trayCheckDelay + trayPatience - 1ms);
            QCOMPARE(harness.warnings, 0);
            clock->elapse(1ms);
            QCOMPARE(harness.warnings, 1);
        }
        // The warning is remembered as notchWarned = true in the settings file.
        QCOMPARE(tokala::UserDefaults(settingsFile()).boolValue(u"notchWarned"_s),
            std::optional<bool>(true));

        // A second launch on the same file, still without a tray, stays silent even 200 ms in,
        // well past the 90 ms at which the first launch warned.
        Harness nextLaunch(settingsFile(), false);
        nextLaunch.launchTraySide();
        clock->elapse(200ms);
        QCOMPARE(nextLaunch.warnings, 0);
    }

    void noWarningWithATray()
    {
        auto clock = MockClock::install(start);
        Harness harness(settingsFile(), true);
        harness.launchTraySide();
        clock->elapse(200ms);
        QCOMPARE(harness.warnings, 0);
        // With a tray there is no warning, and the notchWarned key is not written at all.
        QCOMPARE(tokala::UserDefaults(settingsFile()).contains(u"notchWarned"_s), false);
    }

    // The real warning: one message box, open without blocking, gone when dismissed.
    void missingTrayAlert()
    {
        // The box comes back already shown instead of being run modally, which is why the test can
        // go on to inspect it and click it.
        QPointer<QMessageBox> box = tokala::openMissingTrayAlert();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->windowTitle(), u"嘟卡提醒"_s);
        QCOMPARE(box->text(), u"找不到系统托盘"_s);
        QVERIFY(box->informativeText().startsWith(u"你的桌面没有显示系统托盘区域"_s));
        QVERIFY(box->informativeText().contains(u"AppIndicator"_s));
        QVERIFY(box->informativeText().endsWith(u"再次启动嘟卡提醒就能打开主窗口。"_s));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), u"知道了"_s);

        // One click on the only button hides the box. Processing deferred deletions then destroys
        // it, and that clears the QPointer.
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box);
    }
};

QTEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
