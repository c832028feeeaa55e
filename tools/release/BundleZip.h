#pragma once

#include "util/Expected.h"

#include <QString>

namespace tokala::release {

// Writes an application folder into a zip archive whose top level holds that folder under its
// own name: first every folder (the top one first), then the files and symlinks, each group in
// the order of the paths' UTF-8 bytes. Entries keep their permission bits, symlinks stay
// symlinks, and times and owners are fixed, so the same folder gives the same archive.
namespace BundleZip {

// `zipPath` is replaced atomically; nothing is left behind on failure.
[[nodiscard]] Expected<void, QString> write(const QString &bundle, const QString &zipPath);

} // namespace BundleZip

} // namespace tokala::release
