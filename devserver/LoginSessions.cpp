/*
 * Keeps desktop QR-login sessions in a hash keyed by ticket. Each session moves from pending to
 * approved or rejected, and an approved one moves to delivered. Every public call first runs
 * settle(), which drops sessions ten minutes past their expiry and applies automatic approval, so
 * time-based changes happen when the object is used rather than on a timer. A client opens a
 * session and then polls with its secret while the phone side approves or rejects it. The token is
 * made only on the first successful poll of an approved session.
 */
#include "LoginSessions.h"

#include "Accounts.h"
#include "Clock.h"
#include "Secrets.h"
#include "Tokens.h"

#include <algorithm>

namespace tokala::devserver {

namespace {

// How long an expired session is still remembered, so that its polls answer "expired".
constexpr qint64 rememberExpiredSeconds = 600;

} // namespace

// Any status not listed above, invalid included, falls through to the "invalid" name.
QString PollAnswer::statusName(Status status)
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("pending");
    case Status::ok:
        return QStringLiteral("ok");
    case Status::rejected:
        return QStringLiteral("rejected");
    case Status::expired:
        return QStringLiteral("expired");
    case Status::invalid:
        break;
    }
    return QStringLiteral("invalid");
}

LoginSessions::LoginSessions(
    const Clock &clock, Tokens &tokens, Accounts &accounts, LoginSessionSettings settings)
    : m_clock(clock)
    , m_tokens(tokens)
    , m_accounts(accounts)
    , m_settings(std::move(settings))
{ }

bool LoginSessions::expired(const Session &session) const
{
    return m_clock.now() >= session.expiresAt;
}

void LoginSessions::settle()
{
    const QDateTime now = m_clock.now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session &session = it.value();
        // Example: a session opened at 12:00:00 with a 300-second lifetime expires at 12:05:00.
        // Polls until 12:15:00 still answer "expired"; from 12:15:00 it is erased and its ticket
        // answers "invalid".
        if (now >= session.expiresAt.addSecs(rememberExpiredSeconds)) {
            it = m_sessions.erase(it);
            continue;
        }
        // Without autoApproveSeconds nothing is approved automatically.
        const bool due = m_settings.autoApproveSeconds
            && now >= session.openedAt.addSecs(*m_settings.autoApproveSeconds);
        if (session.state == State::pending && due && !expired(session)) {
            // If the account cannot be ensured, the session stays pending and the next settle()
            // tries again.
            if (Outcome<UserRecord> user = m_accounts.ensure(m_settings.autoApproveAccount)) {
                session.state = State::approved;
                session.approvedUserId = user->id;
            }
        }
        ++it;
    }
}

Outcome<OpenedSession> LoginSessions::open(const QString &device, const QString &platform)
{
    settle();
    // The limit counts every remembered session, expired ones included, because settle() has just
    // removed only those past the remembering window.
    if (m_sessions.size() >= m_settings.maxSessions)
        return Failure {codes::conflict, QStringLiteral("登录请求太多了，请稍后再试")};
    OpenedSession opened {
        secrets::randomToken(18), secrets::randomToken(32), m_settings.lifetimeSeconds};
    const QDateTime now = m_clock.now();
    Session session;
    // Only a hash of the poll secret is stored; the plain secret goes back to the client once, in
    // the returned value.
    session.secretHash = secrets::sha256Hex(opened.pollSecret);
    session.device = device;
    session.platform = platform;
    session.openedAt = now;
    session.expiresAt = now.addSecs(m_settings.lifetimeSeconds);
    m_sessions.insert(opened.ticket, session);
    return opened;
}

PollAnswer LoginSessions::poll(const QString &ticket, const QString &pollSecret)
{
    using Status = PollAnswer::Status;
    settle();
    const auto it = m_sessions.find(ticket);
    // An unknown ticket and a wrong secret get the same answer, so a poll cannot tell which of the
    // two failed.
    if (it == m_sessions.end()
        || !secrets::sameSecret(it->secretHash, secrets::sha256Hex(pollSecret)))
        return {Status::invalid, {}, {}};
    Session &session = it.value();
    switch (session.state) {
    // Once the token has been handed out the session answers "invalid", so a repeated poll cannot
    // fetch a second token.
    case State::delivered:
        return {Status::invalid, {}, {}};
    case State::rejected:
        return {Status::rejected, {}, {}};
    case State::pending:
        return {expired(session) ? Status::expired : Status::pending, {}, {}};
    case State::approved:
        break;
    }
    // An approved session that expired before the client polled gets no token.
    if (expired(session))
        return {Status::expired, {}, {}};
    return deliver(session);
}

PollAnswer LoginSessions::deliver(Session &session)
{
    const std::optional<IssuedToken> issued
        = m_tokens.issue(session.approvedUserId, session.device, session.platform);
    if (!issued)
        return {PollAnswer::Status::pending, {}, {}}; // storage trouble: let the client retry
    // The state changes only after issue() succeeds, so a failed issue leaves the session approved
    // for the next poll.
    session.state = State::delivered;
    return {PollAnswer::Status::ok, issued->token, issued->deviceId};
}

std::optional<Failure> LoginSessions::approve(const QString &ticket, const QString &account)
{
    settle();
    const auto it = m_sessions.find(ticket);
    // Only pending, unexpired sessions can be answered; a second approval, or an approval after a
    // rejection, gets notFound.
    if (it == m_sessions.end() || it->state != State::pending || expired(*it))
        return Failure {codes::notFound, QStringLiteral("这个登录请求已经失效了")};
    Outcome<UserRecord> user = m_accounts.ensure(account);
    // An account failure is returned as it is and leaves the session pending.
    if (!user)
        return user.failure();
    it->state = State::approved;
    it->approvedUserId = user->id;
    return std::nullopt;
}

std::optional<Failure> LoginSessions::reject(const QString &ticket)
{
    settle();
    const auto it = m_sessions.find(ticket);
    if (it == m_sessions.end() || it->state != State::pending || expired(*it))
        return Failure {codes::notFound, QStringLiteral("这个登录请求已经失效了")};
    it->state = State::rejected;
    return std::nullopt;
}

QList<WaitingSession> LoginSessions::waiting()
{
    settle();
    QList<WaitingSession> list;
    const QDateTime now = m_clock.now();
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it->state != State::pending || expired(*it))
            continue;
        list.append({it.key(), it->device, it->platform, now.secsTo(it->expiresAt)});
    }
    // Sessions with the most time left come first.
    std::sort(list.begin(), list.end(), [](const WaitingSession &a, const WaitingSession &b) {
        return a.secondsLeft > b.secondsLeft;
    });
    return list;
}

} // namespace tokala::devserver
