#pragma once

#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/WindowRegistry.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace tokala {

// The application: its three windows ("main", "dukaStore", "newReminder", declared in that
// order), its delegate, and the single-instance server that turns a second launch into a
// re-open.
class TokalaApp final : public QObject
{
    Q_OBJECT

public:
    // `instance` may be null when no single-instance socket is available.
    explicit TokalaApp(
        std::unique_ptr<SingleInstance> instance = nullptr, QObject *parent = nullptr);
    ~TokalaApp() override;
    Q_DISABLE_COPY_MOVE(TokalaApp)

    // How the program was started, read from its command line.
    struct LaunchOptions final {
        // Started at login by the autostart entry: the tray icon only, no window.
        bool trayOnly = false;

        // `arguments` as QCoreApplication::arguments() gives them, the program first. Unknown
        // arguments are logged and otherwise ignored.
        [[nodiscard]] static LaunchOptions fromArguments(const QStringList &arguments);
    };

    // Opens the main window, unless the start is tray-only, then runs the start-up sequence.
    void launch(const LaunchOptions &options);

    [[nodiscard]] WindowRegistry &windows() { return m_windows; }
    [[nodiscard]] AppDelegate &delegate() { return m_delegate; }

private:
    void listenForSecondLaunches();
    void handleSecondLaunch();
    // After an update: the new version takes over and this process ends.
    void relaunchAs(const QString &program);

    WindowRegistry m_windows;
    AppDelegate m_delegate {m_windows};
    std::unique_ptr<SingleInstance> m_instance;
};

} // namespace tokala
