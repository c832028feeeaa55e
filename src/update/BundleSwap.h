#pragma once

#include "update/UpdateError.h"
#include "util/Expected.h"

#include <QString>

namespace tokala::update::BundleSwap {

// Puts the folder at `replacement` in the place of the folder at `current` in one file-system
// operation (renameat2 with RENAME_EXCHANGE): a reader sees the old folder or the new one, never
// neither or a mix. Afterwards the old folder is at `replacement`, for the caller to remove. Both
// must be on the same file system.
[[nodiscard]] Expected<void, UpdateError> exchange(
    const QString &replacement, const QString &current);

} // namespace tokala::update::BundleSwap
