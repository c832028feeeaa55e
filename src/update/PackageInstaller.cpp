/*
 * Runs one self-update: checks the URL, makes a private working folder beside the running bundle,
 * downloads into it, proves the package on a worker thread, swaps the folders, and removes the
 * working folder on every path after it exists. Failures travel as StepFailure until install turns
 * them into the final UpdateStage through stageOf, which also writes their log lines on the main
 * thread. The proofs are a SHA-256 comparison, then a call into a separately loaded proof module
 * that unpacks the package and checks its signature against the running bundle.
 */
#include "update/PackageInstaller.h"

#include "proof/ProofEntry.h"
#include "update/BundleSwap.h"
#include "update/PackageDigest.h"
#include "update/PackageDownload.h"
#include "update/UpdateError.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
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
    // A digest mismatch shows its message bare, with no prefix and no "失败" line; its note is
    // already logged above.
    if (!failure.asInstallFailure)
        return UpdateStage::failed(failure.error.msg);
    qCInfo(lcUpdate).noquote() << QStringLiteral("失败: ") + failure.error.dump();
    return UpdateStage::failed(UpdateTexts::failedPrefix + failure.error.msg);
}

// Where the proof module is: beside the program's folder, as the sound's player is.
QString proofModulePath()
{
    // Relative to the program's own folder, for instance <bundle>/bin/../lib/<module>.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/")
        + QLatin1StringView(proof::moduleFileName);
}

StepFailure failureOf(const proof::ProofOutcome &outcome)
{
    switch (outcome.problem) {
    case proof::ProofProblem::unpackFailed:
        return installFailure(UpdateTexts::unpackFailed, outcome.detail);
    case proof::ProofProblem::noBundle:
        return installFailure(UpdateTexts::noBundle);
    case proof::ProofProblem::signatureUnreadable:
        return installFailure(UpdateTexts::signatureUnreadable);
    case proof::ProofProblem::signatureInvalid:
        return installFailure(UpdateTexts::signatureInvalid);
    case proof::ProofProblem::identityMissing:
        return installFailure(UpdateTexts::identityMissing);
    case proof::ProofProblem::otherDeveloper:
    // none falls through to the otherDeveloper text as well; prove calls this only when the
    // problem is not none.
    case proof::ProofProblem::none:
        break;
    }
    StepFailure failure = installFailure(UpdateTexts::otherDeveloper);
    failure.notes.append(QStringLiteral("Team ID 不符 当前=") + outcome.runningIdentity
        + QStringLiteral(" 新包=") + outcome.newIdentity);
    return failure;
}

// The proofs after the download, on a worker thread: they read every byte of the package and
// of the unpacked folder. Returns the new application folder.
Expected<QString, StepFailure> prove(const QString &package, const QString &expectedDigest,
    const QString &work, const QString &runningBundle)
{
    const Expected<QString, UpdateError> digest = PackageDigest::sha256(package);
    if (!digest)
        return unexpected(StepFailure {digest.error(), true, {}});
    // sha256 returns lower case, so only the manifest's side needs lowering.
    if (*digest != expectedDigest.toLower()) {
        return unexpected(StepFailure {{UpdateTexts::digestMismatch, {}}, false,
            {QStringLiteral("sha256 不符 期望=") + expectedDigest + QStringLiteral(" 实际=")
                + *digest}});
    }

    // Loaded from the running program's lib folder, not from the new package, so the code that
    // judges the package is the one already installed.
    QLibrary module(proofModulePath());
    const auto proveFolder
        = reinterpret_cast<proof::ProveFunction>(module.resolve(proof::proveFunctionName));
    if (!proveFolder)
        return unexpected(installFailure(UpdateTexts::proofModuleMissing, module.errorString()));
    // The package is unpacked into work/x, and the running bundle is given so the module can
    // compare the two developers.
    const proof::ProofRequest request {package, work + QStringLiteral("/x"), runningBundle};
    proof::ProofOutcome outcome;
    proveFolder(&request, &outcome); // the module stays loaded: QLibrary does not unload it
    if (outcome.problem != proof::ProofProblem::none)
        return unexpected(failureOf(outcome));
    return outcome.app;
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
              return prove(package, digest, work, runningBundle);
          });
    if (!app)
        co_return unexpected(app.error());
    // After the swap the old bundle sits where the new one was unpacked inside work, so
    // removeFolder deletes it with the rest.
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
    // Refused before any folder is made, and shown without the failure prefix.
    if (!isHttps(manifest.url))
        co_return UpdateStage::failed(UpdateTexts::notHttps);
    report(UpdateStage::downloading(0));

    // Beside the bundle so renameat2 sees one file system; the UUID gives each install its own
    // folder name.
    const QString work = QFileInfo(runningBundle).absolutePath() + QStringLiteral("/.update-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(work))
        co_return stageOf(installFailure(QStringLiteral("建不了工作目录 ") + work));
    QFile::setPermissions(
        work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const Expected<void, StepFailure> done = co_await downloadAndReplace(
        std::move(manifest), std::move(runningBundle), work, std::move(report));
    // Removed on success and failure alike, before the result is turned into a stage.
    co_await removeFolder(work);
    if (!done)
        co_return stageOf(done.error());
    co_return UpdateStage::ready();
}

} // namespace tokala::update
