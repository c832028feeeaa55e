#pragma once

#include "account/Keychain.h"
#include "service/APIClient.h"
#include "util/Cancellation.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace tokala {

struct DesktopSession;

// The login store: whether the user is signed in, the token of the signed-in user, and the QR-code
// login that gets them there. The user scans the session's QR code with WeChat and confirms on the
// phone; the store polls the service until then and stores the token it gets in the keychain,
// the only place it is ever written to (never a file). While the user is signed in the token is
// also held here, read once at start-up or received at login, so that nothing else has to ask the
// keychain for it. One instance lives on the main thread for the whole process (Shared::auth()).
class AuthStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QImage qrImage READ qrImage NOTIFY qrImageChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY isPollingChanged)

public:
    enum class LoginState { checking, loggedOut, loggingIn, loggedIn };
    Q_ENUM(LoginState)

    struct Options final {
        Keychain keychain = Keychain();
        APIClient::BasesProvider bases = &ServiceBases::current;
        std::chrono::milliseconds pollInterval {2'000}; // between an answer and the next poll
    };

    explicit AuthStore(QObject *parent = nullptr);
    explicit AuthStore(Options options, QObject *parent = nullptr);
    ~AuthStore() override;
    Q_DISABLE_COPY_MOVE(AuthStore)

    [[nodiscard]] LoginState state() const { return m_state; }
    // The current session's QR code; null when there is none.
    [[nodiscard]] const QImage &qrImage() const { return m_qrImage; }
    // Why the last attempt stopped.
    [[nodiscard]] const std::optional<QString> &qrError() const { return m_qrError; }
    [[nodiscard]] int secondsLeft() const { return m_secondsLeft; }
    [[nodiscard]] bool isPolling() const { return m_isPolling; }
    // A message for the login screen, set when the service ended the login.
    [[nodiscard]] const std::optional<QString> &notice() const { return m_notice; }
    [[nodiscard]] const Keychain &keychain() const { return m_keychain; }
    // The signed-in user's token: there exactly while the state is loggedIn, gone the moment the
    // user signs out. Only for the requests made on the user's behalf; never log or show it.
    [[nodiscard]] const Token &token() const { return m_token; }

    // Reads the stored token and keeps it: loggedIn with one, loggedOut without. The state stays
    // checking until the keychain has answered.
    void bootstrap();
    // Starts a fresh login attempt, stopping any running one.
    void beginLogin();
    // The user's retry: stops any attempt and starts a fresh one.
    void refreshLogin();
    // The user signs out. Nothing is sent to the service. Both ways of signing out forget the token
    // at once and delete it from the keychain without waiting; they also drop the last QR code,
    // its countdown and error, so the login screen starts afresh.
    void logout();
    // The service rejected the token: sign out and tell the user why.
    void handleUnauthorized();

Q_SIGNALS:
    void stateChanged(tokala::AuthStore::LoginState state);
    void qrImageChanged();
    void qrErrorChanged();
    void secondsLeftChanged(int secondsLeft);
    void isPollingChanged(bool isPolling);
    // A poll came back without ending the attempt: the next one goes out after the poll interval.
    void nextPollScheduled();
    void noticeChanged();

private:
    static QCoro::Task<> readStoredToken(QPointer<AuthStore> self, Keychain keychain);
    static QCoro::Task<> runLoginFlow(QPointer<AuthStore> self, CancelToken cancellation);
    static QCoro::Task<> pollUntilDone(
        QPointer<AuthStore> self, CancelToken cancellation, DesktopSession session);
    void cancelAttempt();
    void signOut(std::optional<QString> notice);

    void setState(LoginState state);
    void setQrImage(const QImage &image);
    void setQrError(std::optional<QString> error);
    void setSecondsLeft(int seconds);
    void setIsPolling(bool polling);
    void setNotice(std::optional<QString> notice);

    Keychain m_keychain;
    APIClient m_api;
    std::chrono::milliseconds m_pollInterval;
    std::optional<CancelToken> m_attempt; // the running login attempt, if any

    LoginState m_state = LoginState::checking;
    Token m_token;
    QImage m_qrImage;
    std::optional<QString> m_qrError;
    int m_secondsLeft = 0;
    bool m_isPolling = false;
    std::optional<QString> m_notice;
};

// The image inside a "data:<type>;base64,<text>" URL; a null image when the text is not such a
// URL, the Base64 is not strict, or the bytes are no image.
[[nodiscard]] QImage decodeDataUrlImage(const QString &dataUrl);

} // namespace tokala
