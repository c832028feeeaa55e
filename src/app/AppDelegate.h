#pragma once

#include "app/BadgeLoop.h"
#include "app/MissingTrayCheck.h"
#include "app/Popover.h"
#include "platform/WakeMonitor.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <memory>

class QWidget;

namespace tokala {

class StatusItem;
class WindowRegistry;

// Where the main window's top-left corner goes: 20 px inside the left and right edges of the
// available area (the right margin wins on a screen too narrow for both) and 12 px below its
// top. `frame` is the window including its frame, in Qt's screen coordinates (y grows downwards).
[[nodiscard]] QPoint snappedTopLeft(const QRect &frame, const QRect &available);

// The application's reactions to launch, activation and re-launch. Lives as long as the
// application; main thread only.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    // What the tray side runs on. Left empty, each part is the real one; tests put in their own.
    struct TrayOptions final {
        // The popover's panel; by default the main panel on the shared stores.
        Popover::ContentFactory popoverContent;
        // How many reminders are left today, and what tells the badge that it may have changed;
        // by default the shared store's count and its change signal.
        BadgeLoop::CountSource todayCount;
        std::function<void(BadgeLoop &loop)> watchCount;
        // Whether the desktop shows a system tray; by default Qt's answer.
        MissingTrayCheck::Availability trayAvailable;
        // Shows the missing-tray warning; by default a message box.
        MissingTrayCheck::Presenter presentTrayWarning;
        std::function<UserDefaults()> defaults = &UserDefaults::standard;
        // Ends the program; by default the application quits.
        std::function<void()> quit;
        std::chrono::milliseconds trayCheckDelay = MissingTrayCheck::checkDelay;
        std::chrono::milliseconds trayRetry = MissingTrayCheck::retryInterval;
        std::chrono::milliseconds trayPatience = MissingTrayCheck::patience;
    };

    explicit AppDelegate(WindowRegistry &windows, QObject *parent = nullptr);
    AppDelegate(WindowRegistry &windows, TrayOptions tray, QObject *parent = nullptr);
    ~AppDelegate() override;
    Q_DISABLE_COPY_MOVE(AppDelegate)

    // The start-up sequence, run once after the main window has been opened.
    void applicationDidFinishLaunching();
    // Called each time the application becomes the active one.
    void applicationDidBecomeActive();
    // Called when the program is launched again while it runs. Always returns true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // Whether the main window has been placed in this process; set once, never cleared.
    [[nodiscard]] bool sizedThisLaunch() const { return m_sizedThisLaunch; }

    // Keeps a window out of full-screen and maximised states and off the maximise button.
    static void lockDown(QWidget *window);
    // Moves a window near the top of the primary screen's available area, keeping its size.
    static void snapToTop(QWidget *window);

    // The tray side of the start-up sequence, in this order: the popover gets its panel, the
    // tray icon appears, the missing-tray check is scheduled, the badge loop starts.
    void configurePopover();
    void createStatusItem();
    void warnIfNoSystemTray();
    // (Re)starts the loop that keeps the tray icon's badge current.
    void startBadgeLoop();

    // The tray icon's click: closes the popover when it is open; otherwise brings an on-screen
    // main window forward, or else opens the popover at the icon.
    void togglePopover();
    // The tray menu's and the popover's way back to the main window, closed or not: the popover
    // closes, the main window opens in front.
    void openMainWindow();

    // Null until createStatusItem().
    [[nodiscard]] StatusItem *statusItem() const { return m_statusItem.get(); }
    [[nodiscard]] Popover &popover() const { return *m_popover; }

private:
    WindowRegistry &m_windows;
    bool m_sizedThisLaunch = false;
    TrayOptions m_tray;
    std::unique_ptr<Popover> m_popover;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<BadgeLoop> m_badgeLoop;
    WakeMonitor m_wake;
    std::unique_ptr<MissingTrayCheck> m_trayCheck;
};

} // namespace tokala
