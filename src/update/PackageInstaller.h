#pragma once

#include "update/UpdateManifest.h"
#include "update/UpdateStage.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tokala::update {

// Downloads the package a manifest names and puts the application folder inside it in the place
// of the running one, but only after three proofs: it came over https, its SHA-256 is the
// manifest's, and the folder carries a valid signature by the same developer as the running
// one. Whatever happens, the running folder stays as it was unless every proof passed, and the
// working folder is gone at the end.
namespace PackageInstaller {

// Told each stage on the way (downloading with its progress, verifying).
using StageSink = std::function<void(const UpdateStage &stage)>;

// The working folder of one install sits beside `runningBundle` (the file-system swap needs both
// on one file system): ".update-<UUID>" holding "pkg.zip" and the unpacked "x".
// Returns the final stage: ready, or failed with the text to show.
[[nodiscard]] QCoro::Task<UpdateStage> install(
    UpdateManifest manifest, QString runningBundle, StageSink report);

// Whether `url` is an https URL, the scheme spelled exactly "https".
[[nodiscard]] bool isHttps(const QString &url);

} // namespace PackageInstaller

} // namespace tokala::update
