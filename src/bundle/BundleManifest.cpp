/*
 * Builds a manifest of a folder tree: each file, folder and symlink below the root (except the
 * top-level signature folder), with permission bits, SHA-256 digests and link targets. fromFolder
 * cleans and opens the root, then FolderWalker recurses through open descriptors within the Limits
 * on entry count, depth and file size. The entries are then sorted by their UTF-8 path bytes, and
 * text() writes one line per entry under a versioned header. The first error ends the walk and
 * comes back as a message naming the path; no partial manifest is returned. Names and link targets
 * must survive a UTF-8 round trip unchanged.
 */
#include "bundle/BundleManifest.h"

#include "bundle/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tokala::bundle {

namespace {

QString systemError()
{
    // Describes the current errno in the locale's encoding; callers use it right after the system
    // call that failed.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Walks a folder depth first through open descriptors, so that nothing on the way can be
// swapped for a symlink between looking at it and opening it.
class FolderWalker final
{
public:
    FolderWalker(QString root, const BundleManifest::Limits &limits)
        : m_root(std::move(root))
        , m_limits(limits)
    { }
    Q_DISABLE_COPY_MOVE(FolderWalker)

    [[nodiscard]] Expected<void, QString> walk(int folder, const QString &prefix, int depth)
    {
        const auto names = FileAccess::list(folder);
        if (!names)
            return unexpected(
                QStringLiteral("读不出文件夹 %1：%2").arg(shown(prefix), systemError()));
        for (const QByteArray &name : *names) {
            // Only at depth 0 is the signature folder skipped, so a folder of that name deeper in
            // the tree is listed.
            if (depth == 0 && name == BundleManifest::signatureFolderName)
                continue;
            const QString decoded = QString::fromUtf8(name);
            const QString path = prefix.isEmpty() ? decoded : prefix + u'/' + decoded;
            // Bytes that are not valid UTF-8 decode with replacement characters and re-encode
            // differently. Such names are refused rather than recorded under a lossy spelling.
            if (decoded.toUtf8() != name)
                return unexpected(QStringLiteral("%1 的名字不是 UTF-8").arg(shown(path)));
            if (auto added = add(folder, name, path, depth); !added)
                return added;
        }
        return {};
    }

    [[nodiscard]] QList<BundleEntry> takeEntries() { return std::move(m_entries); }

private:
    [[nodiscard]] QString shown(const QString &path) const
    {
        return path.isEmpty() ? m_root : m_root + u'/' + path;
    }

    [[nodiscard]] Expected<void, QString> add(
        int folder, const QByteArray &name, const QString &path, int depth)
    {
        // The count is checked before each addition, so a tree of exactly maxEntries entries
        // passes and one more entry fails.
        if (m_entries.size() >= m_limits.maxEntries)
            return unexpected(QStringLiteral("%1 中的条目超过 %2 个")
                                  .arg(m_root, QString::number(m_limits.maxEntries)));
        struct stat info { };
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a symlink is recorded as a link and
        // never followed.
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return unexpected(QStringLiteral("读不出 %1：%2").arg(shown(path), systemError()));
        if (S_ISLNK(info.st_mode))
            return addSymlink(folder, name, path);
        if (S_ISDIR(info.st_mode))
            return addFolder(folder, name, path, depth);
        if (S_ISREG(info.st_mode))
            return addFile(folder, name, path);
        return unexpected(QStringLiteral("%1 不是文件、文件夹或符号链接").arg(shown(path)));
    }

    [[nodiscard]] Expected<void, QString> addSymlink(
        int folder, const QByteArray &name, const QString &path)
    {
        // The buffer has one byte beyond the limit because readlinkat silently cuts long targets.
        // A result that fills the extra byte means the target is over maxLinkTargetBytes.
        QByteArray target(BundleManifest::maxLinkTargetBytes + 1, Qt::Uninitialized);
        const ssize_t size = ::readlinkat(
            folder, name.constData(), target.data(), static_cast<size_t>(target.size()));
        if (size < 0)
            return unexpected(
                QStringLiteral("读不出符号链接 %1：%2").arg(shown(path), systemError()));
        if (size > BundleManifest::maxLinkTargetBytes)
            return unexpected(QStringLiteral("符号链接 %1 的目标太长").arg(shown(path)));
        // readlinkat writes no terminator, so truncating to the returned size drops the unused
        // tail of the buffer.
        target.truncate(size);
        const QString decoded = QString::fromUtf8(target);
        if (decoded.toUtf8() != target)
            return unexpected(QStringLiteral("符号链接 %1 的目标不是 UTF-8").arg(shown(path)));
        m_entries.append({BundleEntry::Kind::symlink, path, 0, {}, decoded});
        return {};
    }

    [[nodiscard]] Expected<void, QString> addFolder(
        int folder, const QByteArray &name, const QString &path, int depth)
    {
        // The root's children sit at depth 0. With maxDepth 2, the folders a and a/b pass, but a
        // folder a/b/c is met at depth 2 and refused.
        if (depth >= m_limits.maxDepth)
            return unexpected(QStringLiteral("%1 的层次太深").arg(shown(path)));
        const FileDescriptor inner = FileAccess::openFolder(folder, name);
        if (!inner.isOpen())
            return unexpected(
                QStringLiteral("打不开文件夹 %1：%2").arg(shown(path), systemError()));
        // The folder's own entry goes in before its contents; the final order comes from sorting
        // anyway.
        m_entries.append({BundleEntry::Kind::folder, path, 0, {}, {}});
        return walk(inner.get(), path, depth + 1);
    }

    [[nodiscard]] Expected<void, QString> addFile(
        int folder, const QByteArray &name, const QString &path)
    {
        struct stat info { };
        // The mode recorded is the one openRegularFile reports for the opened file, not the
        // earlier fstatat result.
        const FileDescriptor file = FileAccess::openRegularFile(folder, name, &info);
        if (!file.isOpen())
            return unexpected(QStringLiteral("打不开文件 %1：%2").arg(shown(path), systemError()));
        auto digest = sha256(file.get(), path);
        if (!digest)
            return unexpected(digest.error());
        // Only the permission bits are kept; the type, setuid, setgid and sticky bits are dropped.
        // Folders and symlinks record mode 0.
        m_entries.append({BundleEntry::Kind::file, path, static_cast<int>(info.st_mode & 0777),
            std::move(digest.value()), {}});
        return {};
    }

    [[nodiscard]] Expected<QByteArray, QString> sha256(int file, const QString &path) const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const FileAccess::ChunkedRead read
            = FileAccess::readChunks(file, m_limits.maxFileBytes, [&hash](QByteArrayView piece) {
                  hash.addData(piece);
                  return true;
              });
        if (read.end == FileAccess::ChunkedRead::End::failed)
            return unexpected(QStringLiteral("读取 %1 时出错：%2").arg(shown(path), systemError()));
        // A file longer than maxFileBytes is refused rather than hashed in part. The digest is
        // returned as 64 lowercase hex characters.
        if (read.end == FileAccess::ChunkedRead::End::overLimit)
            return unexpected(QStringLiteral("%1 超过 %2 字节")
                                  .arg(shown(path), QString::number(m_limits.maxFileBytes)));
        return hash.result().toHex();
    }

    QString m_root;
    BundleManifest::Limits m_limits;
    QList<BundleEntry> m_entries;
};

const char *kindName(BundleEntry::Kind kind)
{
    switch (kind) {
    case BundleEntry::Kind::file:
        return "file";
    case BundleEntry::Kind::folder:
        return "folder";
    case BundleEntry::Kind::symlink:
        return "symlink";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

QByteArray encoded(const QString &text)
{
    // Percent-encodes the UTF-8 bytes but leaves unreserved characters, '/', '+' and '@' as they
    // are. A space becomes %20 and '>' becomes %3E, so no encoded path can contain a bare " -> ".
    return text.toUtf8().toPercentEncoding("/+@");
}

void sortByUtf8Path(QList<BundleEntry> &entries)
{
    // Each key is computed once. Sorting by UTF-8 bytes follows code-point order, which QString's
    // UTF-16 comparison does not for characters beyond the Basic Multilingual Plane.
    QList<std::pair<QByteArray, BundleEntry>> keyed;
    keyed.reserve(entries.size());
    for (BundleEntry &entry : entries)
        keyed.append({entry.path.toUtf8(), std::move(entry)});
    std::sort(keyed.begin(), keyed.end(),
        [](const auto &left, const auto &right) { return left.first < right.first; });
    entries.clear();
    for (auto &[key, entry] : keyed)
        entries.append(std::move(entry));
}

} // namespace

Expected<BundleManifest, QString> BundleManifest::fromFolder(const QString &folder)
{
    return fromFolder(folder, Limits {});
}

Expected<BundleManifest, QString> BundleManifest::fromFolder(
    const QString &folder, const Limits &limits)
{
    const QString root = QDir::cleanPath(folder);
    // cleanPath drops "." segments and trailing slashes, so "a/./b/" becomes "a/b". AT_FDCWD lets
    // a relative root resolve from the current directory.
    const FileDescriptor top = FileAccess::openFolder(AT_FDCWD, QFile::encodeName(root));
    if (!top.isOpen())
        return unexpected(QStringLiteral("打不开文件夹 %1：%2").arg(root, systemError()));
    FolderWalker walker(root, limits);
    if (auto walked = walker.walk(top.get(), {}, 0); !walked)
        return unexpected(walked.error());
    BundleManifest manifest;
    manifest.m_entries = walker.takeEntries();
    sortByUtf8Path(manifest.m_entries);
    return manifest;
}

QByteArray BundleManifest::text() const
{
    QByteArray text = "tokala-bundle-manifest 1\n";
    for (const BundleEntry &entry : m_entries) {
        text += kindName(entry.kind);
        text += ' ';
        // The mode is written in octal, padded to four digits: 0644 gives "0644", and folders and
        // symlinks give "0000".
        text += QByteArray::number(entry.mode, 8).rightJustified(4, '0');
        text += ' ';
        // Folders and symlinks have no digest and show "-" in its place.
        text += entry.sha256.isEmpty() ? QByteArray("-") : entry.sha256;
        text += ' ';
        text += encoded(entry.path);
        if (entry.kind == BundleEntry::Kind::symlink) {
            text += " -> ";
            text += encoded(entry.linkTarget);
        }
        text += '\n';
    }
    return text;
}

} // namespace tokala::bundle
