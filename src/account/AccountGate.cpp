#include "account/AccountGate.h"

#include "account/AuthStore.h"
#include "account/LoginView.h"
#include "ui/Spinner.h"

#include <QVBoxLayout>

namespace tokala {

AccountGate::AccountGate(AuthStore &auth, QWidget *content, QWidget *parent)
    : QStackedWidget(parent)
    , m_auth(auth)
    , m_checking(new QWidget(this))
    , m_content(content)
{
    auto *centre = new QVBoxLayout(m_checking);
    centre->addWidget(new Spinner(m_checking), 0, Qt::AlignCenter);
    addWidget(m_checking);
    // The content joins the stack when it first shows: a stack measures all its pages, and
    // measuring the whole signed-in panel would hold up the window's first paint.
    m_content->hide();
    connect(&m_auth, &AuthStore::stateChanged, this, &AccountGate::follow);
    follow();
}

void AccountGate::follow()
{
    switch (m_auth.state()) {
    case AuthStore::LoginState::checking:
        setCurrentWidget(m_checking);
        break;
    case AuthStore::LoginState::loggedOut:
    case AuthStore::LoginState::loggingIn:
        // Built the first time it is needed: a signed-in start never pays for it.
        if (!m_login) {
            m_login = new LoginView(m_auth, this);
            addWidget(m_login);
        }
        setCurrentWidget(m_login);
        break;
    case AuthStore::LoginState::loggedIn:
        if (indexOf(m_content) < 0)
            addWidget(m_content);
        setCurrentWidget(m_content);
        break;
    }
}

} // namespace tokala
