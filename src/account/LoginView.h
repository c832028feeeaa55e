#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tokala {

class AuthStore;
class Spinner;

// The login screen: a title, the WeChat QR code with its countdown — or why the last attempt
// stopped, with a retry button — and a footer to get a new code or quit. It keeps no state of its
// own: it shows the AuthStore and calls its operations, and starts an attempt by itself when it
// is shown with nothing to display.
class LoginView final : public QWidget
{
    Q_OBJECT

public:
    using QuitHandler = std::function<void()>;

    // `quit` ends the program; by default it quits the application.
    explicit LoginView(AuthStore &auth, QWidget *parent = nullptr, QuitHandler quit = {});
    ~LoginView() override;
    Q_DISABLE_COPY_MOVE(LoginView)

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    QWidget *buildScanArea();
    QWidget *buildErrorArea();
    QWidget *buildSpinnerArea();
    QWidget *buildFooter();

    // Starts an attempt when there is nothing to show and none runs.
    void beginLoginIfIdle();
    void refresh();
    void showQrImage();

    AuthStore &m_auth;
    QuitHandler m_quit;

    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    QStackedWidget *m_mainArea = nullptr;
    QWidget *m_scanArea = nullptr;
    QWidget *m_errorArea = nullptr;
    QWidget *m_spinnerArea = nullptr;
    QLabel *m_qrCode = nullptr;
    QLabel *m_countdown = nullptr;
    QLabel *m_errorText = nullptr;
};

} // namespace tokala
