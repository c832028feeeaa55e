#pragma once

#include "ui/WindowId.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tokala {

// One single-instance window: how it is identified, titled and sized, and what it shows.
struct SceneDescription {
    WindowId id;
    QString title;
    QSize size;
    // Builds the window's content; called once, when the window is first opened.
    std::function<std::unique_ptr<QWidget>()> makeContent;
};

// Shown and not minimised.
[[nodiscard]] bool isOnScreen(const QWidget *window);
// Shows the window (restoring it when minimised) and raises it; with `activate`, also gives it
// the keyboard focus.
void bringForward(QWidget *window, bool activate);
// The flags that keep the window manager's normal frame but without a maximise (or full-screen)
// button. Without Qt::CustomizeWindowHint the window manager decorates a window with its default
// buttons, maximise among them, so the hint is added along with the buttons we do want.
[[nodiscard]] Qt::WindowFlags withoutMaximiseButton(Qt::WindowFlags flags);

// The application's windows. Scenes are declared up front; each window is created the first
// time it is opened, exists at most once, and is hidden rather than destroyed when closed.
class WindowRegistry final
{
public:
    WindowRegistry();
    ~WindowRegistry();
    Q_DISABLE_COPY_MOVE(WindowRegistry)

    // Adds a scene; returns false (and adds nothing) if the id is already declared.
    bool declare(SceneDescription scene);
    // The declared ids, in declaration order.
    [[nodiscard]] QList<WindowId> sceneIDs() const;

    // Creates the scene's window if need be, shows it, raises it and gives it the focus.
    // Returns nullptr for an id no scene declares.
    QWidget *open(WindowId id);
    // The scene's window once it exists, else nullptr.
    [[nodiscard]] QWidget *find(WindowId id) const;
    // The window list: every window created so far, in order of creation.
    [[nodiscard]] QList<QWidget *> windows() const;
    [[nodiscard]] bool hasVisibleWindows() const;

    // How the main window is recognised. The tray click and a second launch take the main
    // scene's window or any window carrying the main title; activation goes by the title alone.
    enum class MainWindowMatch { sceneOrTitle, titleOnly };
    [[nodiscard]] static bool isMainWindow(
        const QWidget *window, MainWindowMatch match = MainWindowMatch::sceneOrTitle);
    // The first window, in the window list's order, that is on screen and recognised as the main
    // window; nullptr when there is none.
    [[nodiscard]] QWidget *mainWindowOnScreen(
        MainWindowMatch match = MainWindowMatch::sceneOrTitle) const;

private:
    [[nodiscard]] const SceneDescription *scene(WindowId id) const;

    std::vector<SceneDescription> m_scenes;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

} // namespace tokala
