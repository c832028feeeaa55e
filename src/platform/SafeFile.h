#pragma once

#include "util/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tokala {

// Reading and writing the program's own files (settings, the alert queue, cached copies) so that
// whatever sits in their place cannot make the program block, read without end or write
// somewhere else.
namespace SafeFile {

enum class ReadProblem {
    missing,
    notRegular, // a pipe, a device, a folder…: reading could block or never end
    tooLarge,
    unreadable,
};

// The whole content of `path` when it is a regular file (a symbolic link to one counts) of at
// most `limit` bytes.
[[nodiscard]] Expected<QByteArray, ReadProblem> read(const QString &path, qint64 limit);

struct WriteOutcome final {
    bool written = false;
    // Where something that was not a regular file of ours (a symbolic link, a device, a pipe, a
    // folder) was moved before writing; empty when nothing had to be moved.
    QString movedAside;
};

// Replaces the content of `path` with `bytes`, all or nothing: a new file beside it is written,
// flushed to disk and renamed over the old one, and the folder is flushed after the rename. The
// file is readable by its owner only. Never writes through a symbolic link or onto anything that
// is not a regular file: such an entry is first moved aside (see moveAside), and when that fails
// nothing is written. Missing folders are created, readable by their owner only.
[[nodiscard]] WriteOutcome write(const QString &path, const QByteArray &bytes);

// Renames `path` to "<path>.damaged-<UTC time>" ("…-2", "…-3" when that is taken), so that
// nothing it holds is lost. The new name, or nothing when the rename failed. A symbolic link is
// moved itself, never its target.
[[nodiscard]] std::optional<QString> moveAside(const QString &path);

} // namespace SafeFile
} // namespace tokala
