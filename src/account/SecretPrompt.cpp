/*
 * Runs one Secret Service prompt over D-Bus and turns how it ends into an Outcome. run() owns a
 * SecretPrompt for exactly one coroutine. The constructor subscribes to the prompt's Completed
 * signal before anything is sent. start() then calls Prompt() and waits on the ended signal that
 * handleCompleted() raises, with the same deadline bounding both the call and the wait. The
 * destructor removes the subscription.
 */
#include "account/SecretPrompt.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <algorithm>
#include <limits>
#include <memory>

namespace tokala {
namespace {
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString completedSignal = QStringLiteral("Completed");
} // namespace

// Clamps the remaining time into 0..INT_MAX: 1500 ms left gives 1500, and a deadline that has
// passed gives 0.
int millisecondsLeft(const QDeadlineTimer &deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

QCoro::Task<SecretPrompt::Outcome> SecretPrompt::run(
    QDBusConnection bus, QString service, QDBusObjectPath path, QDeadlineTimer deadline)
{
    // The prompt lives only as long as this coroutine frame, so the Completed subscription ends
    // with run() on every path.
    const std::unique_ptr<SecretPrompt> prompt(
        new SecretPrompt(std::move(bus), std::move(service), path.path()));
    co_return co_await prompt->start(deadline);
}

SecretPrompt::SecretPrompt(QDBusConnection bus, QString service, QString path)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
    , m_path(std::move(path))
{
    // Subscribing here, before start() sends Prompt(), catches a Completed that arrives ahead of
    // the reply. If the connect fails, m_subscribed stays false and start() fails at once with the
    // bus's error.
    m_subscribed = m_bus.connect(m_service, m_path, promptInterface, completedSignal, this,
        SLOT(handleCompleted(bool, QDBusVariant)));
}

SecretPrompt::~SecretPrompt()
{
    // Only a subscription that succeeded is undone.
    if (m_subscribed) {
        m_bus.disconnect(m_service, m_path, promptInterface, completedSignal, this,
            SLOT(handleCompleted(bool, QDBusVariant)));
    }
}

// Records the answer and wakes start(). If Completed arrives before start() awaits ended,
// m_dismissed is already set and start() skips the wait.
void SecretPrompt::handleCompleted(bool dismissed, const QDBusVariant &result)
{
    Q_UNUSED(result) // callers look at the outcome itself (the collection, the items) afterwards
    m_dismissed = dismissed;
    Q_EMIT ended();
}

QDBusMessage SecretPrompt::promptCall(const QString &method) const
{
    return QDBusMessage::createMethodCall(m_service, m_path, promptInterface, method);
}

QCoro::Task<SecretPrompt::Outcome> SecretPrompt::start(QDeadlineTimer deadline)
{
    if (!m_subscribed)
        co_return Outcome {Ending::failed, m_bus.lastError().message()};
    if (deadline.hasExpired())
        co_return Outcome {Ending::timedOut, {}};
    // The argument is the parent window for the keyring's dialog; we have none to offer.
    const QDBusPendingCall call = m_bus.asyncCall(
        promptCall(QStringLiteral("Prompt")) << QString(), millisecondsLeft(deadline));
    const QDBusMessage reply = co_await call;
    // An error reply counts as timedOut when the deadline has also passed, because the call's
    // timeout was the deadline's remainder. Any other error reply is failed.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const Ending ending = deadline.hasExpired() ? Ending::timedOut : Ending::failed;
        co_return Outcome {ending, reply.errorMessage()};
    }
    // The wait is skipped when Completed is already in. Otherwise qCoro returns when ended fires
    // or the time left runs out.
    if (!m_dismissed && !deadline.hasExpired()) {
        co_await qCoro(
            this, &SecretPrompt::ended, std::chrono::milliseconds(millisecondsLeft(deadline)));
    }
    // An empty m_dismissed here means the wait ran out without a Completed.
    if (!m_dismissed) {
        // Nobody answered in time: close the dialog rather than leave it to a later user.
        m_bus.call(promptCall(QStringLiteral("Dismiss")), QDBus::NoBlock);
        co_return Outcome {Ending::timedOut, {}};
    }
    // Completed(true) maps to dismissed and Completed(false) to completed.
    co_return Outcome {*m_dismissed ? Ending::dismissed : Ending::completed, {}};
}

} // namespace tokala
