#pragma once

#include "update/UpdateError.h"
#include "util/Expected.h"

#include <QString>

namespace tokala::update::PackageDigest {

// The lower-case hex SHA-256 of the file's bytes (64 characters), read in bounded pieces.
[[nodiscard]] Expected<QString, UpdateError> sha256(const QString &path);

} // namespace tokala::update::PackageDigest
