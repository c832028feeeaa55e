// How soon the tray side answers the user: from the tray icon's click to the popover painted on
// screen (the first opening, which creates the window and builds the panel, and a later one),
// and from the process start to the first painted panel in the main window.
//
// Everything runs against closed loopback ports: the panel's requests (login, clock, update
// check) fail at once and nothing leaves the machine.
#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/Popover.h"
#include "app/Shared.h"
#include "app/StatusItem.h"
#include "app/TokalaApp.h"
#include "app/WindowRegistry.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using namespace tokala;

constexpr const char *firstPaintChild = "--first-paint-child";
constexpr const char *paintedLine = "painted";
constexpr int waitLimitMs = 30'000;

// Nothing listens on port 9 of the loopback interface; without a session bus the keyring and
// the notification server answer "none" at once; no display but the offscreen one.
constexpr std::pair<const char *, const char *> localSettings[] = {
    {"TOKALA_API_BASE", "http://127.0.0.1:9/mp/api"},
    {"TOKALA_NTP_SERVERS", "127.0.0.1"},
    {"TOKALA_NTP_PORT", "9"},
    {"TOKALA_TIME_HTTPS_ORIGINS", "http://127.0.0.1:9,http://127.0.0.1:9"},
    {"QT_QPA_PLATFORM", "offscreen"},
};
constexpr const char *unsetVariables[] = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"};

void keepEverythingLocal()
{
    for (const auto &[name, value] : localSettings)
        qputenv(name, value);
    for (const char *name : unsetVariables)
        qunsetenv(name);
}

// Calls `then` once `widget` has been painted and the paint has reached the window (the event
// that painted it has returned).
class PaintWatch final : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<void()> then)
        : m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_then);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
    bool m_seen = false;
};

// Runs the event loop until `widget` is painted; false when that takes unreasonably long.
bool waitForPaint(QWidget *widget)
{
    QEventLoop loop;
    bool painted = false;
    PaintWatch watch(widget, [&] {
        painted = true;
        loop.quit();
    });
    QTimer::singleShot(waitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return painted;
}

void processPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A delegate with the real popover panel and a tray icon, as start-up leaves them.
std::unique_ptr<AppDelegate> trayDelegate(WindowRegistry &windows)
{
    auto delegate = std::make_unique<AppDelegate>(windows,
        AppDelegate::TrayOptions {
            // Never shown here: the warning would only get in the way.
            .trayAvailable = [] { return true; },
        });
    delegate->configurePopover();
    delegate->createStatusItem();
    return delegate;
}

// One click on the tray icon, timed until the popover with its panel is on screen (the panel is
// built at the first click; the popover paints it in the same pass as itself).
bool timeClick(benchmark::State &state, AppDelegate &delegate)
{
    QWidget *panel = &delegate.popover();
    QElapsedTimer clock;
    bool painted = false;
    {
        QEventLoop loop;
        PaintWatch watch(panel, [&] {
            painted = true;
            loop.quit();
        });
        QTimer::singleShot(waitLimitMs, &loop, &QEventLoop::quit);
        clock.start();
        Q_EMIT delegate.statusItem()->activated(QSystemTrayIcon::Trigger);
        loop.exec();
    }
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    delegate.popover().dismiss();
    processPendingEvents();
    return painted;
}

// The first opening: a fresh popover whose window and layout do not exist yet.
void BM_TrayClickToPopover_First(benchmark::State &state)
{
    WindowRegistry windows;
    for (auto _ : state) {
        std::unique_ptr<AppDelegate> delegate = trayDelegate(windows);
        processPendingEvents();
        if (!timeClick(state, *delegate)) {
            state.SkipWithError("the popover was not painted");
            break;
        }
    }
}
BENCHMARK(BM_TrayClickToPopover_First)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Every later opening: the same popover, shown again.
void BM_TrayClickToPopover_Again(benchmark::State &state)
{
    WindowRegistry windows;
    std::unique_ptr<AppDelegate> delegate = trayDelegate(windows);
    if (!timeClick(state, *delegate)) {
        state.SkipWithError("the popover was not painted");
        return;
    }
    for (auto _ : state) {
        if (!timeClick(state, *delegate)) {
            state.SkipWithError("the popover was not painted");
            break;
        }
    }
}
BENCHMARK(BM_TrayClickToPopover_Again)->UseManualTime()->Unit(benchmark::kMillisecond);

// From starting the process to its main window's panel painted: the program's own start-up
// (TokalaApp, the main window, the start-up sequence) in a child process of this benchmark.
void BM_ProcessStartToFirstPaintedPanel(benchmark::State &state)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        // A fresh user each time: no settings, no stored login.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.filePath(QString::fromLatin1(variable).toLower());
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(variable), folder);
        }

        QProcess child;
        child.setProcessEnvironment(environment);
        child.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        child.start(program, {QString::fromLatin1(firstPaintChild)});
        bool painted = false;
        while (!painted && child.waitForReadyRead(waitLimitMs))
            painted = child.readAll().contains(paintedLine);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        child.kill();
        child.waitForFinished();
        if (!painted) {
            state.SkipWithError("the child did not paint its panel");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToFirstPaintedPanel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The child: the program's start-up, ended as soon as the main window's panel is painted.
int runFirstPaintChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TokalaApp tokalaApp;
    QWidget *mainWindow = tokalaApp.windows().open(Shared::mainWindowID);
    tokalaApp.delegate().applicationDidFinishLaunching();
    auto *panel = mainWindow ? mainWindow->findChild<PanelView *>() : nullptr;
    if (!panel || !waitForPaint(panel))
        return 1;
    std::puts(paintedLine);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], firstPaintChild) == 0)
        return runFirstPaintChild(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Before anything reads them; the child processes inherit them.
    keepEverythingLocal();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Shared::auth().bootstrap();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
