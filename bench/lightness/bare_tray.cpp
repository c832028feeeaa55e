// The yardstick of the lightness benchmark: the least a Qt Widgets tray program can be. A tray
// icon drawn from an SVG file and one window of tokala's size with four labels; with
// --autostart the tray icon alone, as tokala when the desktop starts it at login.
//
// Built with the same compiler and flags as tokala, and it marks its first paint with the same
// code (app/FirstPaintMark.cpp), so that the two programs are measured alike.
#include "app/FirstPaintMark.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

constexpr QSize windowSize {336, 596};

// The window: the same kind of text tokala shows first, so that both load the same fonts.
std::unique_ptr<QWidget> makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("嘟卡提醒"));
    auto *layout = new QVBoxLayout(window.get());
    for (const QString &text : {QStringLiteral("嘟卡提醒"), QStringLiteral("5月7日 星期四"),
             QStringLiteral("北京时间 10:00:00"), QStringLiteral("今天没有提醒")})
        layout->addWidget(new QLabel(text));
    layout->addStretch();
    window->resize(windowSize);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QSystemTrayIcon tray(QIcon(QStringLiteral(BARE_TRAY_ICON)));
    tray.setToolTip(QStringLiteral("嘟卡提醒"));
    tray.show();

    std::unique_ptr<QWidget> window;
    if (!QApplication::arguments().contains(QStringLiteral("--autostart"))) {
        window = makeWindow();
        tokala::FirstPaintMark::watch(
            window.get(), qEnvironmentVariable(tokala::FirstPaintMark::environmentVariable));
        window->show();
    }
    return QApplication::exec();
}
