#include "account/AuthStore.h"

#include "service/AccountRecords.h"
#include "util/Clock.h"
#include "util/Detached.h"
#include "util/Logging.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <limits>

namespace tokala {
namespace {

const QString sessionExpiredText = QStringLiteral("二维码已过期，请点刷新");
const QString unauthorizedNotice = QStringLiteral("登录已失效——可能是这台电脑被移除了，请重新扫码");

// A login QR code takes a few kilobytes and a few hundred pixels a side; the service's answer is
// not trusted with more.
constexpr qsizetype qrDataUrlLimit = 1024 * 1024;
constexpr int qrImageMegabytes = 16;

} // namespace

QImage decodeDataUrlImage(const QString &dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(u',');
    if (dataUrl.size() > qrDataUrlLimit || !dataUrl.startsWith(QLatin1StringView("data:"))
        || comma < 0)
        return {};
    auto decoded = QByteArray::fromBase64Encoding(
        dataUrl.sliced(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QBuffer bytes(&decoded.decoded);
    if (!bytes.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&bytes);
    reader.setAllocationLimit(qrImageMegabytes);
    return reader.read();
}

AuthStore::AuthStore(QObject *parent)
    : AuthStore(Options {}, parent)
{ }

AuthStore::AuthStore(Options options, QObject *parent)
    : QObject(parent)
    , m_keychain(std::move(options.keychain))
    , m_api(std::move(options.bases))
    , m_pollInterval(options.pollInterval)
{ }

AuthStore::~AuthStore()
{
    cancelAttempt();
}

void AuthStore::bootstrap()
{
    startDetached(readStoredToken(this, m_keychain));
}

QCoro::Task<> AuthStore::readStoredToken(QPointer<AuthStore> self, Keychain keychain)
{
    Token token = co_await keychain.get(Keychain::tokenAccount.toString());
    // Something else (a login, a sign-out) may have decided the state meanwhile.
    if (!self || self->m_state != LoginState::checking)
        co_return;
    self->m_token = std::move(token);
    self->setState(self->m_token ? LoginState::loggedIn : LoginState::loggedOut);
}

void AuthStore::beginLogin()
{
    cancelAttempt();
    // Whoever was signed in is no longer; the keychain keeps their token until a login replaces
    // it.
    m_token.reset();
    setQrImage({});
    setQrError(std::nullopt);
    setSecondsLeft(0);
    setIsPolling(true);
    setState(LoginState::loggingIn);

    const CancelToken attempt;
    m_attempt = attempt;
    startDetached(runLoginFlow(this, attempt), this, [this, attempt] {
        // Only the current attempt says that polling is over; a cancelled one leaves the flag to
        // whatever replaced it.
        if (!attempt.isCancelled())
            setIsPolling(false);
    });
}

void AuthStore::refreshLogin()
{
    cancelAttempt();
    setIsPolling(false);
    beginLogin();
}

void AuthStore::logout()
{
    signOut(std::nullopt);
}

void AuthStore::handleUnauthorized()
{
    signOut(unauthorizedNotice);
}

void AuthStore::signOut(std::optional<QString> notice)
{
    // Forgotten before the keychain is even asked to delete it: nothing started from here on can
    // use it, however long the deletion takes.
    m_token.reset();
    startDetached(m_keychain.remove(Keychain::tokenAccount.toString()));
    cancelAttempt();
    setIsPolling(false);
    // The last code was used or abandoned; the login screen must fetch a new one, not show it.
    setQrImage({});
    setQrError(std::nullopt);
    setSecondsLeft(0);
    setNotice(std::move(notice));
    setState(LoginState::loggedOut);
}

void AuthStore::cancelAttempt()
{
    if (m_attempt) {
        m_attempt->cancel();
        m_attempt.reset();
    }
}

QCoro::Task<> AuthStore::runLoginFlow(QPointer<AuthStore> self, CancelToken cancellation)
{
    if (!self)
        co_return;
    std::optional<APIResult<DesktopSession>> session
        = co_await unlessCancelled(self->m_api.createDesktopSession(), cancellation);
    if (!session || !self)
        co_return;
    if (!*session) {
        self->setQrError(session->error().text());
        co_return;
    }

    const QImage image = decodeDataUrlImage(session->value().qrcode);
    self->setQrImage(image);
    if (image.isNull()) {
        self->setQrError(QStringLiteral("二维码解析失败，请点刷新"));
        co_return;
    }
    co_await pollUntilDone(self, cancellation, std::move(*session).value());
}

QCoro::Task<> AuthStore::pollUntilDone(
    QPointer<AuthStore> self, CancelToken cancellation, DesktopSession session)
{
    const qint64 expiresIn = session.expiresIn;
    self->setSecondsLeft(int(std::clamp<qint64>(expiresIn, 0, std::numeric_limits<int>::max())));
    const QDateTime deadline = Clock::currentDateTimeUtc().addSecs(expiresIn);
    const std::chrono::milliseconds interval = self->m_pollInterval;

    for (;;) {
        if (cancellation.isCancelled() || !self)
            co_return;
        const QDateTime now = Clock::currentDateTimeUtc();
        if (now >= deadline) {
            self->setQrError(sessionExpiredText);
            co_return;
        }
        self->setSecondsLeft(
            int(std::min<qint64>(now.secsTo(deadline), std::numeric_limits<int>::max())));

        std::optional<APIResult<PollResult>> answer = co_await unlessCancelled(
            self->m_api.pollDesktopSession(session.ticket, session.pollSecret), cancellation);
        if (!answer || !self)
            co_return;
        if (!*answer) {
            qCInfo(lcLogin).noquote()
                << QStringLiteral("轮询失败(继续重试)：") + answer->error().text();
            Q_EMIT self->nextPollScheduled();
            const bool slept = co_await sleepFor(interval, cancellation);
            if (!slept)
                co_return;
            continue;
        }

        const PollResult &result = answer->value();
        switch (result.status) {
        case PollStatus::pending: {
            Q_EMIT self->nextPollScheduled();
            const bool slept = co_await sleepFor(interval, cancellation);
            if (!slept)
                co_return;
            continue;
        }
        case PollStatus::ok:
            // An empty token could not even be kept in the keychain.
            if (!result.token || result.token->isEmpty()) {
                self->setQrError(QStringLiteral("服务端没有返回登录凭证，请重试"));
                co_return;
            }
            {
                const Keychain keychain = self->m_keychain;
                co_await keychain.set(*result.token, Keychain::tokenAccount.toString());
                // Signed out or restarted while the token was being stored: it must not stay.
                if (cancellation.isCancelled() || !self) {
                    co_await keychain.remove(Keychain::tokenAccount.toString());
                    co_return;
                }
            }
            // Held even when the keychain could not store it (that was logged): the user is then
            // signed in for this run only.
            self->m_token = result.token;
            self->setNotice(std::nullopt);
            self->setState(LoginState::loggedIn);
            co_return;
        case PollStatus::rejected:
            self->setQrError(QStringLiteral("你在手机上拒绝了这次登录"));
            co_return;
        case PollStatus::expired:
        case PollStatus::invalid:
            self->setQrError(QStringLiteral("二维码已失效，请点刷新"));
            co_return;
        }
    }
}

void AuthStore::setState(LoginState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void AuthStore::setQrImage(const QImage &image)
{
    if (image.isNull() && m_qrImage.isNull())
        return;
    if (image == m_qrImage)
        return;
    m_qrImage = image;
    Q_EMIT qrImageChanged();
}

void AuthStore::setQrError(std::optional<QString> error)
{
    if (error == m_qrError)
        return;
    m_qrError = std::move(error);
    Q_EMIT qrErrorChanged();
}

void AuthStore::setSecondsLeft(int seconds)
{
    if (seconds == m_secondsLeft)
        return;
    m_secondsLeft = seconds;
    Q_EMIT secondsLeftChanged(m_secondsLeft);
}

void AuthStore::setIsPolling(bool polling)
{
    if (polling == m_isPolling)
        return;
    m_isPolling = polling;
    Q_EMIT isPollingChanged(m_isPolling);
}

void AuthStore::setNotice(std::optional<QString> notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

} // namespace tokala
