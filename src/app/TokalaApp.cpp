/*
 * Builds the application object: it hooks the panel's settings card to the alerts and to quitting,
 * declares the three window scenes, installs the alert actions and connects the single-instance
 * server's signals. LaunchOptions::fromArguments reads the command line. launch then opens the
 * main window unless the start is tray-only or a quick add, runs the delegate's start-up sequence,
 * and opens the quick add last. A later launch arrives either as activationRequested, which
 * re-opens through the delegate, or as quickAddRequested, which goes straight to openQuickAdd. The
 * updater's relauncher is set in the constructor and cleared in the destructor.
 */
#include "app/TokalaApp.h"

#include "alerts/AlertPanel.h"
#include "alerts/Notifications.h"
#include "app/AlertActions.h"
#include "app/HandOver.h"
#include "app/Shared.h"
#include "app/SingleInstance.h"
#include "app/StatusItem.h"
#include "compose/NewReminderSheet.h"
#include "panel/MissedAlertsSection.h"
#include "panel/PanelView.h"
#include "panel/QuickAddCard.h"
#include "platform/LaunchAtLogin.h"
#include "scenes/StoreSheet.h"
#include "update/Updater.h"
#include "util/Detached.h"
#include "util/Logging.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCursor>

namespace tokala {
namespace {
// What the panel's settings card reaches through the application: the alerts and quitting.
ProgramActions programActions()
{
    return {
        .showAlertPanel =
            [](const QString &title, const QString &subtitle, int seconds) {
                AlertPanel::shared().show({.title = title, .body = subtitle, .seconds = seconds});
            },
        .sendTestNotification
        = [] { startDetached(Notifications::shared().sendTestNotification()); },
        .pendingCount = [] { return Notifications::shared().pendingCount(); },
        .quit = [] { QCoreApplication::quit(); },
        .updater = &Shared::updater(),
    };
}
} // namespace

TokalaApp::TokalaApp(std::unique_ptr<SingleInstance> instance, QObject *parent)
    : QObject(parent)
    , m_instance(std::move(instance))
{
    // These hooks are static, and the panel and missed-alerts section read them when their content
    // is built. Setting them here, before any scene is declared or opened, means every window
    // created later sees them.
    PanelEnvironment::setProgramActions(programActions());
    MissedAlertsSection::setProgramList(&Notifications::shared().missed());
    // The order of declaration is the order of the scenes; the window list itself follows the
    // order in which windows are first opened.
    m_windows.declare({
        .id = Shared::mainWindowID,
        .title = windowTitle(Shared::mainWindowID).toString(),
        .size = windowSize,
        .makeContent =
            [this] {
                // The panel shows the login screen until the user is signed in.
                auto panel = std::make_unique<PanelView>(
                    Shared::auth(), Shared::store(), PanelView::Layout {});
                // The opener goes through this object's registry, so a panel opens its sibling
                // scenes as single instances rather than making windows of its own.
                panel->setWindowOpener([this](WindowId id) { m_windows.open(id); });
                return panel;
            },
    });
    m_windows.declare({
        .id = WindowId::dukaStore,
        .title = windowTitle(WindowId::dukaStore).toString(),
        .size = windowSize,
        .makeContent = [] { return std::make_unique<StoreSheet>(Shared::store(), Shared::auth()); },
    });
    m_windows.declare({
        .id = WindowId::newReminder,
        .title = windowTitle(WindowId::newReminder).toString(),
        .size = NewReminderSheet::size,
        .makeContent
        = [] { return std::make_unique<NewReminderSheet>(Shared::store(), Shared::auth()); },
    });

    // What the user chooses on a reminder's alert; owned by this object.
    new AlertActions({.notifications = Notifications::shared(),
                         .panel = AlertPanel::shared(),
                         .store = Shared::store(),
                         .auth = Shared::auth(),
                         .showReminder = [this](const QString &id) { showReminder(id); }},
        this);

    listenForSecondLaunches();
    Shared::updater().setRelauncher([this](const QString &program) { relaunchAs(program); });
}

TokalaApp::~TokalaApp()
{
    // The updater outlives this object.
    Shared::updater().setRelauncher({});
}

TokalaApp::LaunchOptions TokalaApp::LaunchOptions::fromArguments(const QStringList &arguments)
{
    // autostartFlag carries its leading dashes, and QCommandLineOption wants the bare name, so
    // mid(2) turns "--autostart" into "autostart".
    const QCommandLineOption autostart(LaunchAtLogin::autostartFlag.mid(2).toString());
    const QCommandLineOption quickAdd(QStringLiteral("quick-add"));
    QCommandLineParser parser;
    parser.addOption(autostart);
    parser.addOption(quickAdd);
    // A failed parse, such as an unknown option, is only logged; the two options are still read
    // from the parser as it stands.
    if (!parser.parse(arguments))
        qCWarning(lcApp).noquote() << QStringLiteral("忽略命令行参数：") + parser.errorText();
    LaunchOptions options {.trayOnly = parser.isSet(autostart)};
    if (parser.isSet(quickAdd)) {
        // Every positional word counts, so `--quick-add buy milk` yields "buy milk". The option
        // with no words gives an empty but present text.
        options.quickAdd = parser.positionalArguments().join(u' ');
        if (!SingleInstance::isQuickAddText(*options.quickAdd)) {
            qCWarning(lcApp) << "快速添加的文字过长或含控制字符，已忽略";
            // clear() keeps the optional engaged, so refused text still opens the quick add, only
            // empty.
            options.quickAdd->clear();
        }
    }
    return options;
}

void TokalaApp::launch(const LaunchOptions &options)
{
    // A quick add shows the tray popup in place of the main window, and an autostart shows nothing
    // but the tray icon.
    if (!options.trayOnly && !options.quickAdd)
        m_windows.open(Shared::mainWindowID);
    m_delegate.applicationDidFinishLaunching();
    // Comes after applicationDidFinishLaunching. If the delegate still has no status item,
    // openQuickAdd anchors the popup at the pointer.
    if (options.quickAdd)
        openQuickAdd(*options.quickAdd);
}

void TokalaApp::showReminder(const QString &reminderId)
{
    m_delegate.openMainWindow();
    QWidget *window = m_windows.find(Shared::mainWindowID);
    // Registry windows wrap their content in a plain widget, so the cast alone usually fails and
    // the child search finds the panel. With no panel, the main window opens without a detail.
    auto *panel = qobject_cast<PanelView *>(window);
    if (!panel && window)
        panel = window->findChild<PanelView *>();
    if (panel)
        panel->openDetail(reminderId);
}

void TokalaApp::openQuickAdd(const QString &text)
{
    qCInfo(lcApp) << "快速添加：打开面板";
    Popover &popover = m_delegate.popover();
    // Content is built before it is searched, so a popover that has never been shown still yields
    // its card to prefill.
    popover.buildContent();
    if (QWidget *content = popover.content()) {
        if (auto *card = content->findChild<QuickAddCard *>())
            card->prefill(text);
    }
    const StatusItem *item = m_delegate.statusItem();
    // Without a status item, the popup hangs from a 1×1 rectangle at the pointer, the same
    // fallback StatusItem::anchor uses.
    popover.showAt(item ? item->anchor() : QRect(QCursor::pos(), QSize(1, 1)));
}

void TokalaApp::listenForSecondLaunches()
{
    // With a null instance, no later launch can reach this process, so nothing is connected.
    if (m_instance) {
        connect(m_instance.get(), &SingleInstance::activationRequested, this,
            &TokalaApp::handleSecondLaunch);
        connect(
            m_instance.get(), &SingleInstance::quickAddRequested, this, &TokalaApp::openQuickAdd);
    }
}

void TokalaApp::relaunchAs(const QString &program)
{
    // handOver gets the instance by reference. On success this process quits; otherwise the
    // second-launch signals are connected to whatever m_instance now holds.
    if (handOver(m_instance, program)) {
        QCoreApplication::quit();
        return;
    }
    listenForSecondLaunches();
}

void TokalaApp::handleSecondLaunch()
{
    qCInfo(lcApp) << "再次启动：显示已打开的窗口";
    // The delegate is told whether any registry window is shown and not minimised, as isOnScreen
    // judges it.
    m_delegate.applicationShouldHandleReopen(m_windows.hasVisibleWindows());
}

} // namespace tokala
