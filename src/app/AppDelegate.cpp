/*
 * Wires the program's launch, activation and tray behaviour. The constructor fills each empty
 * TrayOptions hook with the real shared store, tray check, warning box and quit, then follows
 * application state changes. applicationDidFinishLaunching runs the start-up steps in a fixed
 * order and ends with the popover, status item, missing-tray check and badge loop; each of these
 * is built once and reused on later calls. Activation, re-launch and the status item's signals
 * then decide which window or popover comes forward.
 */
#include "app/AppDelegate.h"

#include "account/AuthStore.h"
#include "alerts/AlertPanel.h"
#include "alerts/Notifications.h"

#include "app/MissingTrayAlert.h"
#include "app/Shared.h"
#include "app/StatusItem.h"
#include "app/WindowRegistry.h"
#include "panel/PanelView.h"
#include "platform/LaunchAtLogin.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "update/Updater.h"
#include "util/Detached.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace tokala {
namespace {
// Used only by snappedTopLeft: the left and right inset and the drop below the available area's
// top.
constexpr int sideMargin = 20;
constexpr int topMargin = 12;

// Checked only in Q_ASSERT, so release builds do not test it.
[[nodiscard]] bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The popover holds the compact panel: quick add, what is due soon and the coming holidays.
constexpr PanelView::Layout popoverLayout {.compact = true, .inPopover = true};
} // namespace

QPoint snappedTopLeft(const QRect &frame, const QRect &available)
{
    const int availableRight = available.x() + available.width();
    // Example with available x 0 and width 1440, and a frame 600 wide: frame x 5 gives max 20,
    // then min(820, 20) = 20; frame x 1000 gives min(820, 1000) = 820. With width 500, min(-120,
    // 20) = -120, so the right margin wins.
    int x = std::max(frame.x(), available.x() + sideMargin);
    x = std::min(availableRight - frame.width() - sideMargin, x);
    return {x, available.y() + topMargin};
}

AppDelegate::AppDelegate(WindowRegistry &windows, QObject *parent)
    : AppDelegate(windows, TrayOptions {}, parent)
{ }

AppDelegate::AppDelegate(WindowRegistry &windows, TrayOptions tray, QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_tray(std::move(tray))
    , m_popover(std::make_unique<Popover>())
{
    // Each default is put in only where the caller left the hook empty, so a test's own hook
    // stands.
    if (!m_tray.popoverContent) {
        // Each call builds a new compact panel on the shared auth and store.
        m_tray.popoverContent = [this] {
            auto panel
                = std::make_unique<PanelView>(Shared::auth(), Shared::store(), popoverLayout);
            // A window opened from the popover takes over from it.
            panel->setWindowOpener([this](WindowId id) {
                m_popover->dismiss();
                m_windows.open(id);
            });
            connect(
                panel.get(), &PanelView::openMainWindowClicked, this, &AppDelegate::openMainWindow);
            return panel;
        };
    }
    if (!m_tray.todayCount)
        m_tray.todayCount = [] { return Shared::store().todayCount(); };
    if (!m_tray.watchCount) {
        m_tray.watchCount = [](BadgeLoop &loop) {
            connect(
                &Shared::store(), &ReminderStore::pendingCacheChanged, &loop, &BadgeLoop::refresh);
        };
    }
    if (!m_tray.trayAvailable)
        m_tray.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    if (!m_tray.presentTrayWarning)
        m_tray.presentTrayWarning = [] { openMissingTrayAlert(); };
    if (!m_tray.quit)
        m_tray.quit = [] { QCoreApplication::quit(); };
    // The store's active flag follows every state change, including the loss of activation; the
    // placing work runs only when the state becomes active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            Shared::store().setActive(state == Qt::ApplicationActive);
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    Q_ASSERT(onMainThread());
    // Strictly in this order, and no step waits for the network:
    // 1. the login state, from the stored token;
    Shared::auth().bootstrap();
    // 2. the China Standard Time clock;
    BeijingClock::shared().start();
    // 3. the first-run launch-at-login default;
    LaunchAtLogin::Setup launchSetup = LaunchAtLogin::standardSetup();
    // The same defaults source feeds the missing-tray check later, so one hook swaps both.
    launchSetup.defaults = m_tray.defaults;
    LaunchAtLogin(std::move(launchSetup)).applyFirstRunDefault();
    // 4. the reminder store's synchronisation;
    Shared::store().startAutoSync(Shared::auth());
    // 5. the notification permission request, not awaited, with the alert panel listening;
    AlertPanel::shared().attach(Notifications::shared());
    startDetached(Notifications::shared().requestAuthorization());
    // 6. the update checks;
    Shared::updater().startAutoCheck();
    // 7. the popover's panel; 8. the tray icon; 9. the missing-tray warning; 10. the badge loop.
    configurePopover();
    createStatusItem();
    warnIfNoSystemTray();
    startBadgeLoop();
}

void AppDelegate::applicationDidBecomeActive()
{
    Q_ASSERT(onMainThread());
    QWidget *mainWindow = m_windows.mainWindowOnScreen(WindowRegistry::MainWindowMatch::titleOnly);
    // With no main window on screen nothing happens and m_sizedThisLaunch stays false, so a later
    // activation can still place it.
    if (!mainWindow)
        return;
    // Runs on every activation, unlike the one-time placement below.
    lockDown(mainWindow);
    // Placed once per process, on the first activation that finds the main window on screen;
    // after that the user's own placement stands.
    if (!m_sizedThisLaunch) {
        m_sizedThisLaunch = true;
        snapToTop(mainWindow);
    }
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_ASSERT(onMainThread());
    const QList<QWidget *> windows = m_windows.windows();
    // Every on-screen window is passed to bringForward with false. The one kept for focus is the
    // main window when it is on screen, otherwise the first on-screen window found, and it is
    // passed with true after all the others.
    if (hasVisibleWindows) {
        QWidget *focus = nullptr;
        for (QWidget *window : windows) {
            if (!isOnScreen(window))
                continue;
            bringForward(window, false);
            if (!focus || WindowRegistry::isMainWindow(window))
                focus = window;
        }
        bringForward(focus, true);
    } else if (!windows.isEmpty()) {
        bringForward(windows.first(), true);
    }
    return true;
}

void AppDelegate::lockDown(QWidget *window)
{
    if (!window)
        return;
    const Qt::WindowStates state = window->windowState();
    // Clears only the full-screen and maximised bits, so other state bits such as minimised stay;
    // setWindowState is called only when one was set.
    const Qt::WindowStates allowed = state & ~(Qt::WindowFullScreen | Qt::WindowMaximized);
    if (allowed != state)
        window->setWindowState(allowed);

    // Changing the flags of a shown window hides it, so they are only touched when they must
    // change, and the window is then shown again as it was.
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowFlags wanted = withoutMaximiseButton(flags);
    // An unchanged flag set returns here, so the window never goes through setWindowFlags without
    // need.
    if (wanted == flags)
        return;
    // Read before setWindowFlags, which hides the window; read afterwards, both would come back
    // false.
    const bool wasVisible = window->isVisible();
    const bool wasActive = window->isActiveWindow();
    window->setWindowFlags(wanted);
    if (wasVisible)
        window->show();
    if (wasActive)
        window->activateWindow();
}

void AppDelegate::snapToTop(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, or no window, nothing moves.
    if (!window || !screen)
        return;
    // frameGeometry and move both work on the frame's top-left corner, so the window keeps its
    // size and lands exactly at the snapped point.
    window->move(snappedTopLeft(window->frameGeometry(), screen->availableGeometry()));
}

void AppDelegate::configurePopover()
{
    Q_ASSERT(onMainThread());
    m_popover->setContent(m_tray.popoverContent);
}

void AppDelegate::createStatusItem()
{
    Q_ASSERT(onMainThread());
    // A second call keeps the existing item and does not connect its signals again.
    if (m_statusItem)
        return;
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::clicked, this, &AppDelegate::togglePopover);
    connect(
        m_statusItem.get(), &StatusItem::openMainWindowChosen, this, &AppDelegate::openMainWindow);
    connect(m_statusItem.get(), &StatusItem::newReminderChosen, this, [this] {
        m_popover->dismiss();
        // A new reminder, even when the form is open on one being edited.
        Shared::store().setEditTarget(std::nullopt);
        m_windows.open(WindowId::newReminder);
    });
    connect(m_statusItem.get(), &StatusItem::quitChosen, this, [this] { m_tray.quit(); });
    // The QPointer makes the keep-clear callback return an empty QRect once the status item has
    // been destroyed.
    AlertPanel::shared().setKeepClear([item = QPointer<StatusItem>(m_statusItem.get())] {
        return item ? item->geometry() : QRect();
    });
}

void AppDelegate::warnIfNoSystemTray()
{
    Q_ASSERT(onMainThread());
    // The check is built once from the tray options, and every call schedules it again.
    if (!m_trayCheck) {
        m_trayCheck = std::make_unique<MissingTrayCheck>(MissingTrayCheck::Options {
            .trayAvailable = m_tray.trayAvailable,
            .present = m_tray.presentTrayWarning,
            .defaults = m_tray.defaults,
            .delay = m_tray.trayCheckDelay,
            .retry = m_tray.trayRetry,
            .patience = m_tray.trayPatience,
        });
    }
    m_trayCheck->schedule();
}

void AppDelegate::startBadgeLoop()
{
    Q_ASSERT(onMainThread());
    // The loop and its connections are made only once, so a repeated call restarts the loop
    // without doubling the store and wake connections.
    if (!m_badgeLoop) {
        // The sink checks m_statusItem because the loop does not require createStatusItem to have
        // run first.
        m_badgeLoop = std::make_unique<BadgeLoop>(m_tray.todayCount, [this](const Badge &badge) {
            if (m_statusItem)
                m_statusItem->setBadge(badge);
        });
        m_tray.watchCount(*m_badgeLoop);
        // Midnight may have passed while the computer slept.
        connect(&m_wake, &WakeMonitor::woke, m_badgeLoop.get(), &BadgeLoop::recheck);
    }
    m_badgeLoop->start();
}

void AppDelegate::togglePopover()
{
    Q_ASSERT(onMainThread());
    if (!m_statusItem)
        return;
    // Order of precedence: an open popover closes, else an on-screen main window comes forward,
    // and only then does the popover open.
    if (m_popover->isShown()) {
        m_popover->dismiss();
        return;
    }
    if (QWidget *mainWindow = m_windows.mainWindowOnScreen()) {
        bringForward(mainWindow, true);
        return;
    }
    m_popover->showAt(m_statusItem->anchor());
}

void AppDelegate::openMainWindow()
{
    Q_ASSERT(onMainThread());
    // The popover is dismissed before the window opens, as it is for windows opened from the
    // popover's panel.
    m_popover->dismiss();
    m_windows.open(WindowId::main);
}

} // namespace tokala
