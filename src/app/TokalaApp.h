#pragma once

#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/WindowRegistry.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace tokala {

// The application: its three windows ("main", "dukaStore", "newReminder", declared in that
// order), its delegate, and the single-instance server that turns a second launch into a
// re-open, or into the quick add when it asks for one.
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
        // `--quick-add [text…]`: the quick add opens, holding the words after the option joined
        // by spaces (empty without any). Text that may not travel to a running program (too
        // long, control characters) is logged and left out.
        std::optional<QString> quickAdd;

        // `arguments` as QCoreApplication::arguments() gives them, the program first. Unknown
        // arguments are logged and otherwise ignored.
        [[nodiscard]] static LaunchOptions fromArguments(const QStringList &arguments);
    };

    // Opens the main window, unless the start is tray-only or a quick add, then runs the start-up
    // sequence; a quick add then opens.
    void launch(const LaunchOptions &options);
    // Opens the tray popup with the keyboard in its quick-add field, holding `text` unless that
    // is empty. Nothing is added until the user submits.
    void openQuickAdd(const QString &text);
    // The main window with the reminder's detail open (a click on its alert).
    void showReminder(const QString &reminderId);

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
