/*
 * Keeps the declared scenes and the windows made from them; each window is created lazily by open
 * and looked up by its object name. makeWindow names each window with its scene's key, which find
 * and the scene half of isMainWindow compare against, and puts the scene's content in a
 * margin-free layout. The list owns its windows, so a closed window stays in it and comes back on
 * the next open. Small helpers sit alongside: the on-screen test, bringing a window forward, and
 * frame flags without a maximise button.
 */
#include "app/WindowRegistry.h"

#include "util/Logging.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace tokala {
namespace {
std::unique_ptr<QWidget> makeWindow(const SceneDescription &scene)
{
    // The window manager's frame stays; the content draws whatever header it needs. The windows
    // have a fixed size, so a maximise button would only offer to break the layout.
    auto window = std::make_unique<QWidget>(nullptr, withoutMaximiseButton(Qt::Window));
    window->setObjectName(windowKey(scene.id));
    window->setWindowTitle(scene.title);
    window->setFixedSize(scene.size);

    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (scene.makeContent) {
        // A scene without a builder, or whose builder returns null, gets an empty window. Released
        // content is reparented into the window through the layout.
        if (std::unique_ptr<QWidget> content = scene.makeContent())
            layout->addWidget(content.release());
    }
    return window;
}
} // namespace

bool isOnScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

void bringForward(QWidget *window, bool activate)
{
    if (!window)
        return;
    // Only the minimised bit is cleared, so a maximised or full-screen state survives the restore.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}

Qt::WindowFlags withoutMaximiseButton(Qt::WindowFlags flags)
{
    constexpr Qt::WindowFlags unwanted
        = Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint;
    // Flags that already carry CustomizeWindowHint keep their own button choice and only lose the
    // two unwanted hints. Plain Qt::Window becomes Window, Customize, Title, SystemMenu, Minimize
    // and Close.
    if (!flags.testFlag(Qt::CustomizeWindowHint)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    }
    return flags & ~unwanted;
}

WindowRegistry::WindowRegistry() = default;

WindowRegistry::~WindowRegistry() = default;

bool WindowRegistry::declare(SceneDescription scene)
{
    // Duplicate ids are refused because scene() and find() take the first match and would never
    // reach a second one.
    if (this->scene(scene.id)) {
        qCWarning(lcApp).noquote() << QStringLiteral("窗口 id 重复：") + windowKey(scene.id);
        return false;
    }
    m_scenes.push_back(std::move(scene));
    return true;
}

QList<WindowId> WindowRegistry::sceneIDs() const
{
    QList<WindowId> ids;
    ids.reserve(qsizetype(m_scenes.size()));
    for (const SceneDescription &scene : m_scenes)
        ids.append(scene.id);
    return ids;
}

QWidget *WindowRegistry::open(WindowId id)
{
    QWidget *window = find(id);
    if (!window) {
        const SceneDescription *description = scene(id);
        if (!description) {
            qCWarning(lcApp).noquote() << QStringLiteral("没有这个窗口：") + windowKey(id);
            return nullptr;
        }
        // New windows join the end of the list, which gives windows() and mainWindowOnScreen their
        // order of creation.
        window = m_windows.emplace_back(makeWindow(*description)).get();
    }
    bringForward(window, true);
    return window;
}

QWidget *WindowRegistry::find(WindowId id) const
{
    // The key is computed once for the whole search, and a window is found through the object name
    // makeWindow gave it.
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
        [key = windowKey(id)](const auto &window) { return window->objectName() == key; });
    return found == m_windows.end() ? nullptr : found->get();
}

bool WindowRegistry::isMainWindow(const QWidget *window, MainWindowMatch match)
{
    if (!window)
        return false;
    // The title test always counts; the object-name test counts only with sceneOrTitle. So with
    // titleOnly, a main-scene window whose title has changed is not recognised.
    return window->windowTitle() == windowTitle(WindowId::main)
        || (match == MainWindowMatch::sceneOrTitle
            && window->objectName() == windowKey(WindowId::main));
}

QWidget *WindowRegistry::mainWindowOnScreen(MainWindowMatch match) const
{
    const auto found
        = std::find_if(m_windows.begin(), m_windows.end(), [match](const auto &window) {
              return isOnScreen(window.get()) && isMainWindow(window.get(), match);
          });
    return found == m_windows.end() ? nullptr : found->get();
}

QList<QWidget *> WindowRegistry::windows() const
{
    QList<QWidget *> list;
    list.reserve(qsizetype(m_windows.size()));
    for (const auto &window : m_windows)
        list.append(window.get());
    return list;
}

bool WindowRegistry::hasVisibleWindows() const
{
    return std::any_of(m_windows.begin(), m_windows.end(),
        [](const auto &window) { return isOnScreen(window.get()); });
}

const SceneDescription *WindowRegistry::scene(WindowId id) const
{
    const auto found = std::find_if(m_scenes.begin(), m_scenes.end(),
        [id](const SceneDescription &scene) { return scene.id == id; });
    return found == m_scenes.end() ? nullptr : &*found;
}

} // namespace tokala
