#include "update/PackageInstaller.h"

#include "bundle/BundleSignature.h"
#include "update/BundleSwap.h"
#include "update/PackageDigest.h"
#include "update/PackageDownload.h"
#include "update/PackageUnpacker.h"
#include "update/UpdateError.h"
#include "util/Logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace tokala::update {
namespace {

// A failed step: the error, and whether the stage shows it after "升级失败：" with a
// "[update] 失败: " log line (every failure but a digest mismatch). `notes` go to the log
// first; the worker thread leaves the logging to the main thread.
struct StepFailure final {
    UpdateError error;
    bool asInstallFailure = true;
    QStringList notes;
};

StepFailure installFailure(const QString &msg, const QString &detail = {})
{
    return {{msg, detail}, true, {}};
}

UpdateStage stageOf(const StepFailure &failure)
{
    for (const QString &note : failure.notes)
        qCInfo(lcUpdate).noquote() << note;
    if (!failure.asInstallFailure)
        return UpdateStage::failed(failure.error.msg);
    qCInfo(lcUpdate).noquote() << QStringLiteral("失败: ") + failure.error.dump();
    return UpdateStage::failed(UpdateTexts::failedPrefix + failure.error.msg);
}

// The proofs after the download, on a worker thread: they read every byte of the package and
// of the unpacked folder. Returns the new application folder.
Expected<QString, StepFailure> prove(const QString &package, const QString &expectedDigest,
    const QString &work, const QString &runningBundle)
{
    const Expected<QString, UpdateError> digest = PackageDigest::sha256(package);
    if (!digest)
        return unexpected(StepFailure {digest.error(), true, {}});
    if (*digest != expectedDigest.toLower()) {
        return unexpected(StepFailure {{UpdateTexts::digestMismatch, {}}, false,
            {QStringLiteral("sha256 不符 期望=") + expectedDigest + QStringLiteral(" 实际=")
                + *digest}});
    }

    const QString unpacked = work + QStringLiteral("/x");
    if (const Expected<void, QString> done = PackageUnpacker::unpack(package, unpacked); !done)
        return unexpected(installFailure(UpdateTexts::unpackFailed, done.error()));
    const QString app = PackageUnpacker::findBundle(unpacked);
    if (app.isEmpty())
        return unexpected(installFailure(UpdateTexts::noBundle));

    const Expected<QString, bundle::BundleSignature::Problem> signer
        = bundle::BundleSignature::verify(app);
    if (!signer) {
        return unexpected(
            installFailure(signer.error() == bundle::BundleSignature::Problem::unreadable
                    ? UpdateTexts::signatureUnreadable
                    : UpdateTexts::signatureInvalid));
    }
    const QString current = bundle::BundleSignature::identity(runningBundle);
    if (current.isEmpty() || signer->isEmpty())
        return unexpected(installFailure(UpdateTexts::identityMissing));
    if (current != *signer) {
        StepFailure failure = installFailure(UpdateTexts::otherDeveloper);
        failure.notes.append(
            QStringLiteral("Team ID 不符 当前=") + current + QStringLiteral(" 新包=") + *signer);
        return unexpected(failure);
    }
    return app;
}

QCoro::Task<> removeFolder(QString folder)
{
    co_await QtConcurrent::run([folder] { QDir(folder).removeRecursively(); });
}

QCoro::Task<Expected<void, StepFailure>> downloadAndReplace(UpdateManifest manifest,
    QString runningBundle, QString work, PackageInstaller::StageSink report)
{
    const QString package = work + QStringLiteral("/pkg.zip");
    const Expected<void, UpdateError> downloaded = co_await PackageDownload::fetch({
        .url = QUrl(manifest.url),
        .filePath = package,
        .maxBytes = manifest.size,
        .progress = [report](double fraction) { report(UpdateStage::downloading(fraction)); },
    });
    if (!downloaded)
        co_return unexpected(StepFailure {downloaded.error(), true, {}});

    report(UpdateStage::verifying());
    const Expected<QString, StepFailure> app
        = co_await QtConcurrent::run([package, digest = manifest.sha256, work, runningBundle] {
              Expected<QString, StepFailure> proven = prove(package, digest, work, runningBundle);
              bundle::SigningKey::releaseThreadState();
              return proven;
          });
    if (!app)
        co_return unexpected(app.error());
    if (const Expected<void, UpdateError> swapped = BundleSwap::exchange(*app, runningBundle);
        !swapped)
        co_return unexpected(StepFailure {swapped.error(), true, {}});
    co_return {};
}

} // namespace

bool PackageInstaller::isHttps(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && url.startsWith(QLatin1StringView("https:"))
        && !parsed.host().isEmpty();
}

QCoro::Task<UpdateStage> PackageInstaller::install(
    UpdateManifest manifest, QString runningBundle, StageSink report)
{
    if (!isHttps(manifest.url))
        co_return UpdateStage::failed(UpdateTexts::notHttps);
    report(UpdateStage::downloading(0));

    const QString work = QFileInfo(runningBundle).absolutePath() + QStringLiteral("/.update-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(work))
        co_return stageOf(installFailure(QStringLiteral("建不了工作目录 ") + work));
    QFile::setPermissions(
        work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const Expected<void, StepFailure> done = co_await downloadAndReplace(
        std::move(manifest), std::move(runningBundle), work, std::move(report));
    co_await removeFolder(work);
    if (!done)
        co_return stageOf(done.error());
    co_return UpdateStage::ready();
}

} // namespace tokala::update
