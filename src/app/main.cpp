#include "app/FirstPaintMark.h"
#include "app/ScreenshotTour.h"
#include "app/SingleInstance.h"
#include "app/TokalaApp.h"
#include "platform/HeapUse.h"
#include "platform/TerminationSignals.h"
#include "ui/ColorScheme.h"
#include "ui/ColorSchemeWatch.h"
#include "update/Updater.h"
#include "util/Logging.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    tokala::HeapUse::shareOneHeap();
    tokala::installLogFormat();

    // Answered before anything else, without a display: for scripts and package checks.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const QByteArray line = "tokala " + tokala::update::Updater::version().toUtf8() + '\n';
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    // The colours are chosen before any window is built; windows built later follow a change.
    const QPalette platformPalette = QApplication::palette();
    tokala::Appearance::apply(tokala::Appearance::detect(platformPalette));
    QApplication::setApplicationName(QStringLiteral("tokala"));
    QApplication::setOrganizationName(QStringLiteral("tokala"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tokala"));
    // Closing the last window leaves the program running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    // The end of the session, `kill` or Ctrl+C quit the normal way, and so does nothing else.
    tokala::TerminationSignals termination;
    QObject::connect(&termination, &tokala::TerminationSignals::received, &app, [](int signal) {
        qCInfo(lcApp).noquote()
            << QStringLiteral("收到 %1，正常退出").arg(tokala::TerminationSignals::name(signal));
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    // Started at login (the autostart entry's --autostart), the program stays in the tray;
    // --quick-add opens the quick add, here or in the program already running.
    const auto options = tokala::TokalaApp::LaunchOptions::fromArguments(QApplication::arguments());
    auto instance
        = std::make_unique<tokala::SingleInstance>(tokala::SingleInstance::defaultSocketPath());
    if (instance->start(options.quickAdd) == tokala::SingleInstance::Outcome::handedOver) {
        if (options.quickAdd)
            qCInfo(lcApp) << "嘟卡提醒已在运行，已请它打开快速添加";
        else
            qCInfo(lcApp) << "嘟卡提醒已在运行，已请它显示窗口";
        return 0;
    }

    tokala::TokalaApp tokalaApp(std::move(instance));
    tokalaApp.launch(options);

    // The desktop's light or dark preference, asked without waiting and followed from then on,
    // unless TOKALA_COLOR_SCHEME pins the scheme.
    tokala::ColorSchemeWatch schemeWatch(
        QDBusConnection::sessionBus(), tokala::Appearance::fromPalette(platformPalette));
    if (!tokala::Appearance::pinned()) {
        QObject::connect(
            &schemeWatch, &tokala::ColorSchemeWatch::preferred, &app, &tokala::Appearance::follow);
        schemeWatch.start();
    }

    // Start-up cost as the lightness benchmarks read it (bench/lightness/): the window, then its
    // reminders.
    tokala::FirstPaintMark::watch(tokalaApp.windows().find(tokala::WindowId::main),
        qEnvironmentVariable(tokala::FirstPaintMark::environmentVariable),
        QStringLiteral("fullBody"));

    // The demo's pictures (scripts/demo --screenshots).
    std::unique_ptr<tokala::ScreenshotTour> tour;
    if (const QString folder = qEnvironmentVariable(tokala::ScreenshotTour::environmentVariable);
        !folder.isEmpty()) {
        tour = std::make_unique<tokala::ScreenshotTour>(tokalaApp, folder);
        tour->start();
    }
    return QApplication::exec();
}
