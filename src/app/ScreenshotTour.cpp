/*
 * Runs the tour as one detached coroutine. Every await may outlive the tour or its windows, so
 * each resumption checks the QPointers and returns quietly when one has gone. Most failing steps
 * are only counted through fail() and the tour goes on. Only a missing folder, a missing main
 * window or a failed sign-in end the program early with status 1.
 */
#include "app/ScreenshotTour.h"

#include "account/AuthStore.h"
#include "app/Popover.h"
#include "app/Shared.h"
#include "app/TokalaApp.h"
#include "panel/PanelView.h"
#include "scenes/StoreSheet.h"
#include "store/ReminderStore.h"
#include "util/Detached.h"
#include "util/Logging.h"
#include "util/Stopwatch.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace tokala {
namespace {
using namespace std::chrono_literals;

// Upper bounds only: each wait ends as soon as its condition holds.
constexpr auto loginScreenTimeout = 30s;
// The stand-in service approves a login after a few seconds; a person may take longer.
constexpr auto signInTimeout = 180s;
constexpr auto loadTimeout = 30s;
constexpr auto settleTime = 800ms;
} // namespace

ScreenshotTour::ScreenshotTour(TokalaApp &app, QString directory, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_directory(std::move(directory))
{ }

ScreenshotTour::~ScreenshotTour()
{
    // Ends the pending waits of a running tour; the pointer checks after each await then stop it.
    m_cancel.cancel();
}

// The lambda has this as its context, so no tour starts if the object is deleted before the timer
// fires.
void ScreenshotTour::start()
{
    // From inside the event loop, so that the tour's end can end it.
    QTimer::singleShot(0, this, [this] { startDetached(run(this)); });
}

QCoro::Task<> ScreenshotTour::run(QPointer<ScreenshotTour> self)
{
    AuthStore &auth = Shared::auth();
    ReminderStore &store = Shared::store();
    // Copied into a local so the waits keep a token even after the tour object is gone.
    const CancelToken cancel = self->m_cancel;
    const QPointer<QWidget> mainWindow = self->m_app.windows().find(Shared::mainWindowID);
    if (!QDir().mkpath(self->m_directory)) {
        self->fail(QStringLiteral("无法创建文件夹 ") + self->m_directory);
        QCoreApplication::exit(1);
        // exit only asks the event loop to stop, so the coroutine still has to return here.
        co_return;
    }
    if (!mainWindow) {
        self->fail(QStringLiteral("主窗口没有打开"));
        QCoreApplication::exit(1);
        co_return;
    }

    // Even when already signed in, this waits the full 30 s. A missing QR code is then not
    // counted, because the state is loggedIn.
    const bool loginShown = co_await waitFor(
        [&auth] {
            return auth.state() == AuthStore::LoginState::loggingIn && !auth.qrImage().isNull();
        },
        loginScreenTimeout, cancel);
    if (!self || !mainWindow)
        co_return;
    if (loginShown) {
        co_await settle(cancel);
        if (!self || !mainWindow)
            co_return;
        self->save(mainWindow, QStringLiteral("login.png"));
    } else if (auth.state() != AuthStore::LoginState::loggedIn) {
        self->fail(QStringLiteral("登录二维码没有出现"));
    }

    // The only timeout that ends the tour: without a sign-in, nothing after this is tried.
    const bool signedIn = co_await waitFor(
        [&auth] { return auth.state() == AuthStore::LoginState::loggedIn; }, signInTimeout, cancel);
    if (!self || !mainWindow)
        co_return;
    if (!signedIn) {
        self->fail(QStringLiteral("没有登录成功"));
        QCoreApplication::exit(1);
        co_return;
    }
    // A store that loads with no items also times out after 30 s. That counts as a failure, but
    // the panels are still saved.
    const bool loaded = co_await waitFor(
        [&store] { return !store.loading() && !store.items().isEmpty(); }, loadTimeout, cancel);
    if (!self || !mainWindow)
        co_return;
    if (!loaded)
        self->fail(QStringLiteral("提醒没有加载出来"));

    if (const QPointer<PanelView> panel = mainWindow->findChild<PanelView *>()) {
        // One picture per mode, named panel-<identifier>.png. The panel pointer is checked too,
        // since the panel can go away during the settle.
        for (const PanelMode mode : allPanelModes) {
            panel->setMode(mode);
            co_await settle(cancel);
            if (!self || !mainWindow || !panel)
                co_return;
            self->save(
                mainWindow, QStringLiteral("panel-") + identifier(mode) + QStringLiteral(".png"));
        }
    } else {
        self->fail(QStringLiteral("主窗口里没有面板"));
    }

    // The form for a new reminder, as "新建提醒" opens it.
    if (const QPointer<QWidget> form = self->m_app.windows().open(WindowId::newReminder)) {
        co_await settle(cancel);
        if (!self || !mainWindow || !form)
            co_return;
        self->save(form, QStringLiteral("new-reminder.png"));
        form->close();
    }

    // The scene store with its catalogue, then the form of its first scene with the preview.
    if (const QPointer<QWidget> window = self->m_app.windows().open(WindowId::dukaStore)) {
        const QPointer<StoreSheet> store = window->findChild<StoreSheet *>();
        const auto loaded = [store] { return store && !store->model().isLoading(); };
        // The settle runs even when the 10 s wait failed; the check below decides what is saved.
        const bool listed = co_await waitFor(loaded, 10s, cancel);
        co_await settle(cancel);
        if (!self || !window || !store)
            co_return;
        // data() is tested for null before its list is read. An empty catalogue counts as a
        // failure and skips both store pictures.
        if (!listed || !store->model().data() || store->model().data()->apps.isEmpty()) {
            self->fail(QStringLiteral("场景商店没有列出场景"));
        } else {
            self->save(window, QStringLiteral("store.png"));
            // Opens the first scene, index 0, which the check above showed to exist.
            store->model().open(0);
            const auto previewed = [store] { return store && store->model().preview(); };
            const bool shown = co_await waitFor(previewed, 10s, cancel);
            co_await settle(cancel);
            if (!self || !window || !store)
                co_return;
            if (!shown)
                self->fail(QStringLiteral("场景表单没有预览"));
            // The form picture is saved even without a preview, after the failure is recorded.
            self->save(window, QStringLiteral("store-form.png"));
            store->model().closeForm();
        }
        window->close();
    }

    // The tray click prefers an open main window to the popover, so the window steps aside the
    // way a person would close it.
    mainWindow->close();
    // Whether the popover opened is judged by its visibility after the settle, not by this call.
    self->m_app.delegate().togglePopover();
    co_await settle(cancel);
    if (!self)
        co_return;
    Popover &popover = self->m_app.delegate().popover();
    if (popover.isVisible()) {
        self->save(&popover, QStringLiteral("popover.png"));
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QString path = QDir(self->m_directory).filePath(QStringLiteral("desktop.png"));
            // Window id 0 asks for the whole screen, so this picture shows the popover in its
            // place.
            if (screen->grabWindow(0).save(path))
                qCInfo(lcApp).noquote() << QStringLiteral("截图：") + path;
            else
                self->fail(QStringLiteral("无法保存 ") + path);
        }
        popover.dismiss();
    } else {
        self->fail(QStringLiteral("弹出面板没有打开"));
    }

    // Any visible message box among the top-level windows is saved as the tray warning.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            self->save(box, QStringLiteral("tray-warning.png"));
    }

    // Every fail() call, fatal or not, makes the status 1.
    QCoreApplication::exit(self->m_failures == 0 ? 0 : 1);
}

QCoro::Task<bool> ScreenshotTour::waitFor(
    std::function<bool()> condition, std::chrono::milliseconds timeout, CancelToken cancel)
{
    Stopwatch waited;
    waited.start();
    // The condition is tested before the first sleep, so one that already holds returns at once.
    while (!condition()) {
        // Tested only between 100 ms sleeps, so a wait can run up to about 100 ms past its
        // timeout.
        if (waited.elapsed() > timeout)
            co_return false;
        // A false sleep, as on cancellation, ends the wait as failed.
        const bool slept = co_await sleepFor(100ms, cancel);
        if (!slept)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ScreenshotTour::settle(CancelToken cancel)
{
    return sleepFor(settleTime, std::move(cancel));
}

void ScreenshotTour::save(QWidget *widget, const QString &name)
{
    const QString path = QDir(m_directory).filePath(name);
    // grab() renders the widget itself rather than the screen, so covered windows still come out
    // whole.
    if (!widget->grab().save(path)) {
        fail(QStringLiteral("无法保存 ") + path);
        return;
    }
    qCInfo(lcApp).noquote() << QStringLiteral("截图：") + path;
}

void ScreenshotTour::fail(const QString &why)
{
    // Counted only: the tour goes on, and the count decides the exit status.
    ++m_failures;
    qCWarning(lcApp).noquote() << QStringLiteral("截图之旅：") + why;
}

} // namespace tokala
