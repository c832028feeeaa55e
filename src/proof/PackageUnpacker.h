#pragma once

#include "util/Expected.h"

#include <QString>

namespace tokala::proof {

// Unpacks an update package (a zip archive) with libarchive, refusing anything that could
// write outside the destination or create something other than plain files and folders.
namespace PackageUnpacker {

struct Limits final {
    qsizetype maxEntries = 20000;
    qint64 maxTotalBytes = 1LL << 30; // unpacked, across all entries
};

// Unpacks `zipPath` into `destination`, which must not exist yet (it is created, mode 0700).
// Refuses, as a whole, an archive that is broken or truncated, or holds an absolute path, a
// ".." component, a symlink, a hard link, a device, a pipe or a socket, the same name twice (or a
// file where a folder goes), or goes over `limits` (bytes as actually unpacked, not as declared).
// Regular files keep their permission bits (& 0777); set-id and sticky bits are dropped.
// The error is a description for the log (English or Chinese, naming the entry); the caller
// reports every failure to the user as "解压失败". On failure `destination` may hold part of
// the archive: the caller removes its working folder anyway.
[[nodiscard]] Expected<void, QString> unpack(
    const QString &zipPath, const QString &destination, const Limits &limits = {});

// The application folder at the top level of `destination`: its only entry whose name ends in
// ".app" and that is a real folder (not a link). Empty when there is none or more than one.
[[nodiscard]] QString findBundle(const QString &destination);

} // namespace PackageUnpacker

} // namespace tokala::proof
