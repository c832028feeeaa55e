#pragma once

#include <QObject>

namespace tokala {

// The login store: whether the user is signed in. Lives on the main thread for the whole process
// (see Shared::auth()); every view observes the same instance.
class AuthStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginState state READ state WRITE setState NOTIFY stateChanged)

public:
    enum class LoginState { checking, loggedOut, loggingIn, loggedIn };
    Q_ENUM(LoginState)

    explicit AuthStore(QObject *parent = nullptr);
    ~AuthStore() override;
    Q_DISABLE_COPY_MOVE(AuthStore)

    [[nodiscard]] LoginState state() const { return m_state; }
    // Notifies only when the state actually changes.
    void setState(LoginState state);

Q_SIGNALS:
    void stateChanged(tokala::AuthStore::LoginState state);

private:
    LoginState m_state = LoginState::checking;
};

} // namespace tokala
