#pragma once

#include <QStackedWidget>

namespace tokala {

class AuthStore;
class LoginView;

// Shows what fits the login state: a spinner while the stored login is being read, the login
// screen while signed out, and `content` once signed in.
class AccountGate final : public QStackedWidget
{
    Q_OBJECT

public:
    AccountGate(AuthStore &auth, QWidget *content, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AccountGate)

    // The login screen; null until it was first shown.
    [[nodiscard]] LoginView *loginView() const { return m_login; }

private:
    void follow();

    AuthStore &m_auth;
    QWidget *m_checking = nullptr;
    LoginView *m_login = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace tokala
