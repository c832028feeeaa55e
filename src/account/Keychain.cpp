#include "account/Keychain.h"

#include "util/Logging.h"

#include <QCoroSignal>
#include <QPointer>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

namespace tokala {
namespace {

struct JobOutcome final {
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
    bool timedOut = false;
};

// The first time the store cannot be reached, say so once; the user is then treated as logged
// out for every call that fails.
void reportUnavailableOnce(const JobOutcome &outcome, const QString &detail)
{
    static bool reported = false;
    const bool unreachable = outcome.timedOut || outcome.error == QKeychain::NoBackendAvailable
        || outcome.error == QKeychain::OtherError;
    if (reported || !unreachable)
        return;
    reported = true;
    if (outcome.timedOut) {
        qCWarning(lcKeychain).noquote() << QStringLiteral("系统密钥环没有回应，本次按未登录处理");
    } else {
        qCWarning(lcKeychain).noquote()
            << QStringLiteral("找不到可用的系统密钥环（Secret Service），登录无法保存：") + detail;
    }
}

// Runs one job to its end or until the timeout. A job that outlives the timeout deletes itself
// whenever it ends.
QCoro::Task<JobOutcome> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a plain file instead of the keyring
    const QPointer<QKeychain::Job> guarded(job);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    JobOutcome outcome;
    if (!finished || !guarded) {
        outcome.timedOut = true;
        reportUnavailableOnce(outcome, {});
        co_return outcome;
    }
    outcome.error = guarded->error();
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(guarded.data()))
        outcome.data = read->binaryData();
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        reportUnavailableOnce(outcome, guarded->errorString());
    co_return outcome;
}

std::optional<QString> decodedValue(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

// The three calls. Each takes everything by value, so that it may outlive the Keychain that
// started it.
QCoro::Task<std::optional<QString>> readValue(
    QString serviceName, QString account, std::chrono::milliseconds timeout)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName);
    job->setKey(account);
    const JobOutcome outcome = co_await run(job, timeout);
    if (outcome.timedOut || outcome.error != QKeychain::NoError)
        co_return std::nullopt;
    co_return decodedValue(outcome.data);
}

QCoro::Task<> writeValue(
    QString serviceName, QString value, QString account, std::chrono::milliseconds timeout)
{
    auto *removal = new QKeychain::DeletePasswordJob(serviceName);
    removal->setKey(account);
    co_await run(removal, timeout);

    auto *write = new QKeychain::WritePasswordJob(serviceName);
    write->setKey(account);
    write->setBinaryData(value.toUtf8());
    const JobOutcome outcome = co_await run(write, timeout);
    if (outcome.timedOut || outcome.error != QKeychain::NoError) {
        const int status = outcome.timedOut ? -1 : int(outcome.error);
        qCWarning(lcKeychain).noquote()
            << QStringLiteral("写入失败 account=%1 status=%2").arg(account).arg(status);
    }
}

QCoro::Task<> removeValue(QString serviceName, QString account, std::chrono::milliseconds timeout)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName);
    job->setKey(account);
    co_await run(job, timeout);
}

} // namespace

Keychain::Keychain(QString serviceName, std::chrono::milliseconds timeout)
    : m_serviceName(std::move(serviceName))
    , m_timeout(timeout)
{ }

QCoro::Task<std::optional<QString>> Keychain::get(QString account) const
{
    return readValue(m_serviceName, std::move(account), m_timeout);
}

QCoro::Task<> Keychain::set(QString value, QString account) const
{
    return writeValue(m_serviceName, std::move(value), std::move(account), m_timeout);
}

QCoro::Task<> Keychain::remove(QString account) const
{
    return removeValue(m_serviceName, std::move(account), m_timeout);
}

} // namespace tokala
