#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace tokala {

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
    explicit AppDelegate(WindowRegistry &windows, QObject *parent = nullptr);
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

private:
    [[nodiscard]] QWidget *visibleMainWindow() const;

    WindowRegistry &m_windows;
    bool m_sizedThisLaunch = false;
    // The tray icon, its popup panel and the badge loop join these fields.
};

} // namespace tokala
