#include "app/TokalaApp.h"

#include "app/Scenes.h"
#include "app/Shared.h"
#include "app/SingleInstance.h"
#include "panel/PanelView.h"
#include "ui/PlaceholderView.h"
#include "util/Logging.h"

namespace tokala {
namespace {
SceneDescription placeholderScene(QLatin1StringView id, QStringView title, const QString &note)
{
    return {
        .id = id.toString(),
        .title = title.toString(),
        .size = Scenes::windowSize,
        .makeContent = [title = title.toString(),
                           note] { return std::make_unique<PlaceholderView>(title, note); },
    };
}
} // namespace

TokalaApp::TokalaApp(std::unique_ptr<SingleInstance> instance, QObject *parent)
    : QObject(parent)
    , m_instance(std::move(instance))
{
    // The order of declaration is the order of the scenes; the window list itself follows the
    // order in which windows are first opened.
    m_windows.declare({
        .id = Shared::mainWindowID.toString(),
        .title = Scenes::mainTitle.toString(),
        .size = Scenes::windowSize,
        .makeContent =
            [this] {
                // The panel shows the login screen until the user is signed in.
                auto panel = std::make_unique<PanelView>(
                    Shared::auth(), Shared::store(), PanelView::Layout {});
                panel->setWindowOpener([this](const QString &id) { m_windows.open(id); });
                return panel;
            },
    });
    m_windows.declare(placeholderScene(
        Scenes::dukaStoreID, Scenes::dukaStoreTitle, QStringLiteral("场景商店准备中")));
    m_windows.declare(placeholderScene(
        Scenes::newReminderID, Scenes::newReminderTitle, QStringLiteral("新建表单准备中")));

    if (m_instance) {
        connect(m_instance.get(), &SingleInstance::activationRequested, this,
            &TokalaApp::handleSecondLaunch);
    }
}

TokalaApp::~TokalaApp() = default;

void TokalaApp::handleSecondLaunch()
{
    qCInfo(lcApp) << "[app] 再次启动：显示已打开的窗口";
    m_delegate.applicationShouldHandleReopen(m_windows.hasVisibleWindows());
}

} // namespace tokala
