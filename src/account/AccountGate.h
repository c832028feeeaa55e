#pragma once

#include <QStackedWidget>

namespace tokala {

class AuthStore;
class LoginView;

// Shows what fits the login state: a spinner while the stored login is being read, the login
// screen while signed out, and `content` once signed in. While hidden it only takes note: Qt
// lays out a page it switches to even inside a window that is not on screen, so the switch
// waits for the gate to show.
class AccountGate final : public QStackedWidget
{
    Q_OBJECT

public:
    AccountGate(AuthStore &auth, QWidget *content, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AccountGate)

    // The login screen; null until it was first shown.
    [[nodiscard]] LoginView *loginView() const { return m_login; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    AuthStore &m_auth;
    QWidget *m_checking = nullptr;
    LoginView *m_login = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace tokala
