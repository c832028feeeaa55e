/*
 * Drives update checks and the install after them. check starts checkTask, which reads the feed,
 * records the answer with accept and, for a newer version with a replaceable bundle and an idle
 * stage, runs PackageInstaller::install while passing each stage to setStage. statusText and hint
 * build text from the stage and the latest version. Every change emits changed, and after
 * startAutoCheck a timer repeats non-manual checks.
 */
#include "update/Updater.h"

#include "service/AnswerSizeLimit.h"
#include "service/AppConfig.h"
#include "service/CertificateTrust.h"
#include "service/NetworkErrorText.h"
#include "update/BundleLocation.h"
#include "update/PackageInstaller.h"
#include "update/UpdateError.h"
#include "update/Version.h"
#include "util/Detached.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace tokala::update {
namespace {

struct LaterDeleter final {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The feed's answer, or why there is none usable (for the log).
QCoro::Task<Expected<std::optional<UpdateManifest>, QString>> readFeed(QUrl url)
{
    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    CertificateTrust::prepareFor(url);
    QNetworkRequest request(url);
    request.setTransferTimeout(Updater::feedTimeoutMs);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(request));
    // Paired with answerTooLarge below, which turns an answer over UpdateEnvelope::maxBytes into a
    // failure.
    limitAnswerSize(reply.get(), UpdateEnvelope::maxBytes);
    co_await reply.get();
    if (answerTooLarge(*reply))
        co_return unexpected(QStringLiteral("回复太大"));
    // The HTTP status does not matter: an envelope is read from any answer that came.
    if (reply->error() != QNetworkReply::NoError && isTransportFailure(reply->error()))
        co_return unexpected(networkErrorText(reply->error()));
    co_return UpdateEnvelope::decode(reply->readAll());
}

} // namespace

Updater::Setup Updater::standardSetup()
{
    Setup setup;
    // Called again at every check, so a changed service base applies from the next check on.
    setup.serviceBase = &AppConfig::apiBase;
#ifdef TOKALA_SELF_UPDATE
    setup.enabled = true;
#else
    setup.enabled = false;
#endif
    const std::optional<QString> bundle
        = BundleLocation::ofProgram(QCoreApplication::applicationFilePath());
    // Without a writable bundle, checks still run but no install starts.
    if (bundle && BundleLocation::replaceable(*bundle))
        setup.replaceableBundle = bundle;
    return setup;
}

Updater::Updater(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    m_autoCheck.setInterval(m_setup.checkInterval);
    connect(&m_autoCheck, &Timer::timeout, this, [this] { startDetached(check(false)); });
}

QString Updater::version()
{
    return Version::running();
}

bool Updater::newer(QStringView a, QStringView than)
{
    return Version::newer(a, than);
}

QString Updater::statusText() const
{
    switch (m_stage.kind) {
    case UpdateStage::Kind::downloading:
        // The cast truncates: a fraction of 0.427 shows as 42%.
        return QStringLiteral("正在下载 %1%").arg(static_cast<int>(m_stage.fraction * 100));
    case UpdateStage::Kind::failed:
        return m_stage.message;
    case UpdateStage::Kind::verifying:
        return QStringLiteral("正在校验…");
    case UpdateStage::Kind::ready:
        return QStringLiteral("新版本已就位，重启生效");
    case UpdateStage::Kind::idle:
        break;
    }
    if (m_latest && newer(*m_latest, version()))
        return QStringLiteral("有新版本 ") + *m_latest;
    return QStringLiteral("已是最新版 ") + version();
}

QString Updater::hint() const
{
    if (!enabled())
        return UpdateTexts::usePackageManager;
    // A newer version that cannot be installed here points to the package manager, but only while
    // idle.
    if (!canInstall() && m_stage.kind == UpdateStage::Kind::idle && m_latest
        && newer(*m_latest, version()))
        return UpdateTexts::usePackageManager;
    return {};
}

void Updater::startAutoCheck()
{
    if (!enabled())
        return;
    startDetached(check(false));
    m_autoCheck.start();
}

QCoro::Task<> Updater::check(bool manual)
{
    // A disabled updater or a second check while one runs gets a task that is already finished.
    if (!enabled() || m_checking)
        return []() -> QCoro::Task<> { co_return; }();
    const QString feed = m_setup.serviceBase
        ? m_setup.serviceBase() + QStringLiteral("/desktop/latest")
        : QString();
    // checkTask gets a QPointer and its own copies, so it can tell after each suspension whether
    // the Updater still exists.
    return checkTask(this, feed, manual, m_setup.replaceableBundle);
}

QCoro::Task<> Updater::checkTask(
    QPointer<Updater> self, QString feedUrl, bool manual, std::optional<QString> bundle)
{
    const QUrl url(feedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return;
    self->setChecking(true);

    const Expected<std::optional<UpdateManifest>, QString> answer = co_await readFeed(url);
    // The Updater may have been destroyed during the wait; the QPointer is then null and nothing
    // more is touched.
    if (!self)
        co_return;
    if (!answer) {
        qCInfo(lcUpdate).noquote() << QStringLiteral("检查失败: ") + answer.error();
        // Failed automatic checks only reach the log; a manual one also shows checkFailed.
        if (manual)
            self->setStage(UpdateStage::failed(UpdateTexts::checkFailed));
        self->setChecking(false);
        co_return;
    }
    self->accept(*answer);

    const std::optional<UpdateManifest> &manifest = *answer;
    if (manifest && bundle && newer(manifest->version, version())
        && self->m_stage == UpdateStage {}) {
        const UpdateStage outcome = co_await PackageInstaller::install(
            *manifest, *bundle, [guard = self](const UpdateStage &stage) {
                if (guard)
                    guard->setStage(stage);
            });
        if (!self)
            co_return;
        self->setStage(outcome);
    }
    self->setChecking(false);
}

void Updater::accept(const std::optional<UpdateManifest> &manifest)
{
    // With no release only m_latest is cleared; the notes and manifest of an earlier answer stay.
    if (!manifest) {
        m_latest.reset();
    } else {
        m_latest = manifest->version;
        m_notes = manifest->notes;
        m_lastManifest = manifest;
    }
    Q_EMIT changed();
}

void Updater::relaunch()
{
    // Needs a finished install, a known bundle and a relaunch function; the new program is
    // bin/tokala inside the swapped bundle.
    if (m_stage.kind != UpdateStage::Kind::ready || !m_setup.replaceableBundle || !m_setup.relaunch)
        return;
    m_setup.relaunch(*m_setup.replaceableBundle + QStringLiteral("/bin/tokala"));
}

void Updater::setStage(const UpdateStage &stage)
{
    // Equal stages, such as a repeated progress value, emit nothing.
    if (m_stage == stage)
        return;
    m_stage = stage;
    Q_EMIT changed();
}

void Updater::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    Q_EMIT changed();
}

} // namespace tokala::update
