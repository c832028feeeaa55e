#include "app/AppDelegate.h"

#include "account/AuthStore.h"

#include "app/Scenes.h"
#include "app/Shared.h"
#include "app/WindowRegistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace tokala {
namespace {
constexpr int sideMargin = 20;
constexpr int topMargin = 12;

[[nodiscard]] bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

[[nodiscard]] bool isMainWindow(const QWidget *window)
{
    return window->objectName() == Shared::mainWindowID
        || window->windowTitle() == Scenes::mainTitle;
}
} // namespace

QPoint snappedTopLeft(const QRect &frame, const QRect &available)
{
    const int availableRight = available.x() + available.width();
    int x = std::max(frame.x(), available.x() + sideMargin);
    x = std::min(availableRight - frame.width() - sideMargin, x);
    return {x, available.y() + topMargin};
}

AppDelegate::AppDelegate(WindowRegistry &windows, QObject *parent)
    : QObject(parent)
    , m_windows(windows)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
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
    // 2. the China Standard Time clock; 3. the first-run launch-at-login default;
    // 4. the reminder store's synchronisation;
    Shared::store();
    // 5. the notification permission request, not awaited; 6. the update checks;
    // 7–10. the tray icon with its panel, the missing-tray warning and the badge loop.
}

void AppDelegate::applicationDidBecomeActive()
{
    Q_ASSERT(onMainThread());
    QWidget *mainWindow = visibleMainWindow();
    if (!mainWindow)
        return;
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
    if (hasVisibleWindows) {
        QWidget *focus = nullptr;
        for (QWidget *window : windows) {
            if (!isOnScreen(window))
                continue;
            bringForward(window, false);
            if (!focus || isMainWindow(window))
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
    const Qt::WindowStates allowed = state & ~(Qt::WindowFullScreen | Qt::WindowMaximized);
    if (allowed != state)
        window->setWindowState(allowed);

    // Changing the flags of a shown window hides it, so they are only touched when they must
    // change, and the window is then shown again as it was.
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowFlags wanted = withoutMaximiseButton(flags);
    if (wanted == flags)
        return;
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
    if (!window || !screen)
        return;
    window->move(snappedTopLeft(window->frameGeometry(), screen->availableGeometry()));
}

QWidget *AppDelegate::visibleMainWindow() const
{
    const QList<QWidget *> windows = m_windows.windows();
    const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget *window) {
        return isOnScreen(window) && window->windowTitle() == Scenes::mainTitle;
    });
    return found == windows.end() ? nullptr : *found;
}

} // namespace tokala
