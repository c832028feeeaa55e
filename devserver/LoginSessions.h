#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tokala::devserver {

class Accounts;
class Clock;
class Tokens;

// A desktop login session just opened.
struct OpenedSession final {
    QString ticket;
    QString pollSecret;
    qint64 expiresIn = 0; // seconds
};

// What a poll learns; the wire form of `status` is its name.
struct PollAnswer final {
    enum class Status { pending, ok, rejected, expired, invalid };
    Status status = Status::invalid;
    QString token; // with `ok` only
    QString deviceId; // with `ok` only

    [[nodiscard]] static QString statusName(Status status);
};

// A session waiting for the phone, as the confirmation page shows it.
struct WaitingSession final {
    QString ticket;
    QString device;
    QString platform;
    qint64 secondsLeft = 0;
};

struct LoginSessionSettings final {
    qint64 lifetimeSeconds = 300;
    std::optional<qint64> autoApproveSeconds; // approve for the demo account after this long
    QString autoApproveAccount = QStringLiteral("demo");
    qsizetype maxSessions = 500;
};

// QR-code logins of desktop clients. Sessions live in memory only (a restart forgets logins in
// progress); the token of an approved session is made when the client polls for it and handed
// out once: later polls of that session answer "invalid".
class LoginSessions final
{
public:
    LoginSessions(
        const Clock &clock, Tokens &tokens, Accounts &accounts, LoginSessionSettings settings);
    Q_DISABLE_COPY_MOVE(LoginSessions)

    [[nodiscard]] Outcome<OpenedSession> open(const QString &device, const QString &platform);
    [[nodiscard]] PollAnswer poll(const QString &ticket, const QString &pollSecret);

    // The phone's answers.
    [[nodiscard]] std::optional<Failure> approve(const QString &ticket, const QString &account);
    [[nodiscard]] std::optional<Failure> reject(const QString &ticket);

    [[nodiscard]] QList<WaitingSession> waiting();

private:
    enum class State { pending, approved, rejected, delivered };
    struct Session final {
        QByteArray secretHash;
        QString device;
        QString platform;
        QDateTime openedAt;
        QDateTime expiresAt;
        State state = State::pending;
        QString approvedUserId;
    };

    // Applies automatic approval, and forgets sessions long past their expiry.
    void settle();
    [[nodiscard]] bool expired(const Session &session) const;
    [[nodiscard]] PollAnswer deliver(Session &session);

    const Clock &m_clock;
    Tokens &m_tokens;
    Accounts &m_accounts;
    LoginSessionSettings m_settings;
    QHash<QString, Session> m_sessions; // by ticket
};

} // namespace tokala::devserver
