#pragma once

#include "util/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace tokala {

class TokalaApp;

// A scripted walk through the running program for its demo and documentation. It waits for the
// login screen and saves it, waits for the sign-in (the stand-in service approves it by itself),
// saves each tab of the main panel, the new-reminder form and the scene store (its list, and its
// first scene's form with the preview), opens the tray popover as the tray click does and saves it,
// saves the missing-tray warning if it is up, and then ends the program: status 0 when every
// picture was saved, 1 otherwise. Pictures are the windows' own rendering (QWidget::grab), plus
// one of the whole screen, as PNG files.
//
// Started only when the environment variable TOKALA_SCREENSHOT_DIR names a folder.
class ScreenshotTour final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *environmentVariable = "TOKALA_SCREENSHOT_DIR";

    ScreenshotTour(TokalaApp &app, QString directory, QObject *parent = nullptr);
    ~ScreenshotTour() override;
    Q_DISABLE_COPY_MOVE(ScreenshotTour)

    void start();

private:
    static QCoro::Task<> run(QPointer<ScreenshotTour> self);
    // Checks `condition` every 100 ms; false when it still fails after `timeout`, or cancelled.
    static QCoro::Task<bool> waitFor(
        std::function<bool()> condition, std::chrono::milliseconds timeout, CancelToken cancel);
    // Lets layouts, images and fonts settle before a picture.
    static QCoro::Task<bool> settle(CancelToken cancel);
    void save(QWidget *widget, const QString &name);
    void fail(const QString &why);

    TokalaApp &m_app;
    QString m_directory;
    CancelToken m_cancel;
    int m_failures = 0;
};

} // namespace tokala
