/*
 * Builds a reproducible zip of a bundle folder with libarchive, writing into a QSaveFile so the
 * target file appears only when it is complete. write opens the save file and hands its descriptor
 * to writeEntries. writeEntries lists the folder through BundleManifest, sets up a deflate zip
 * writer, then feeds ZipBuilder the top folder first and zipOrder's sequence after it. ZipBuilder
 * runs lstat on each path, gives a fresh entry a fixed time and zero owners, and dispatches by
 * kind; files are streamed in chunks after their header. Any failing step returns its message at
 * once, and write then discards the partial file.
 */
#include "BundleZip.h"

#include "bundle/BundleManifest.h"
#include "bundle/BundleSignature.h"
#include "bundle/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tokala::release::BundleZip {

namespace {

using bundle::BundleEntry;
using bundle::BundleManifest;

// 2000-01-01 00:00:00 UTC: every entry gets this time, so archives differ only by content.
constexpr time_t fixedTime = 946684800;

// Lets unique_ptr release libarchive handles on every return path, including the early error
// returns in writeEntries and ZipBuilder::add.
struct ArchiveDeleter final {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
struct EntryDeleter final {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using Archive = std::unique_ptr<archive, ArchiveDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// Falls back to a fixed message when libarchive has recorded no error text, so callers always have
// something to show.
QString archiveError(archive *writer)
{
    const char *text = archive_error_string(writer);
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("libarchive 出错");
}

// The manifest's entries plus the signature folder, folders first.
QList<BundleEntry> zipOrder(QList<BundleEntry> entries)
{
    // Turns a BundleSignature path constant into a file entry with zero size and empty extra
    // fields.
    const auto signatureFile = [](const char *path) {
        return BundleEntry {BundleEntry::Kind::file, QLatin1StringView(path).toString(), 0, {}, {}};
    };
    entries.append({BundleEntry::Kind::folder, QStringLiteral("signature"), 0, {}, {}});
    entries.append(signatureFile(bundle::BundleSignature::publicKeyFile));
    entries.append(signatureFile(bundle::BundleSignature::signatureFile));
    // stable_sort keeps equal keys in input order. Folders sort before everything else, and within
    // each group paths compare by UTF-8 bytes, so "Z" (0x5A) comes before "a" (0x61).
    std::stable_sort(entries.begin(), entries.end(), [](const auto &left, const auto &right) {
        const bool leftFolder = left.kind == BundleEntry::Kind::folder;
        const bool rightFolder = right.kind == BundleEntry::Kind::folder;
        if (leftFolder != rightFolder)
            return leftFolder;
        return left.path.toUtf8() < right.path.toUtf8();
    });
    return entries;
}

class ZipBuilder final
{
public:
    ZipBuilder(const QString &bundle, archive *writer)
        : m_bundle(bundle)
        , m_top(QFileInfo(bundle).fileName())
        , m_writer(writer)
    { }
    Q_DISABLE_COPY_MOVE(ZipBuilder)

    [[nodiscard]] Expected<void, QString> add(const BundleEntry &item)
    {
        // Every entry is nested under the bundle's own name. With m_bundle "/out/Foo.app" and item
        // path "Contents/x", the zip name is "Foo.app/Contents/x" and onDisk is
        // "/out/Foo.app/Contents/x". An empty item path stands for the top folder itself.
        const QString path = item.path.isEmpty() ? m_top : m_top + u'/' + item.path;
        const QByteArray onDisk
            = QFile::encodeName(item.path.isEmpty() ? m_bundle : m_bundle + u'/' + item.path);
        struct stat info { };
        // lstat, not stat, so a symlink is described by itself rather than by its target; a path
        // that has vanished fails the whole archive.
        if (::lstat(onDisk.constData(), &info) != 0)
            return unexpected(QStringLiteral("读不出 %1").arg(QFile::decodeName(onDisk)));
        Entry entry(archive_entry_new());
        // With a fixed time and root ownership, only names, permissions and content can vary
        // between runs.
        archive_entry_set_mtime(entry.get(), fixedTime, 0);
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        switch (item.kind) {
        case BundleEntry::Kind::folder:
            return addFolder(entry.get(), path, info);
        case BundleEntry::Kind::symlink:
            return addSymlink(entry.get(), path, item.linkTarget);
        case BundleEntry::Kind::file:
            return addFile(entry.get(), path, onDisk, info);
        }
        return {};
    }

private:
    [[nodiscard]] Expected<void, QString> writeHeader(archive_entry *entry, const QString &path)
    {
        if (archive_write_header(m_writer, entry) != ARCHIVE_OK)
            return unexpected(QStringLiteral("无法写入 %1：%2").arg(path, archiveError(m_writer)));
        return {};
    }

    [[nodiscard]] Expected<void, QString> addFolder(
        archive_entry *entry, const QString &path, const struct stat &info)
    {
        // The disk is checked again after the earlier listing; a folder that has been replaced by
        // something else stops the build.
        if (!S_ISDIR(info.st_mode))
            return unexpected(QStringLiteral("%1 不再是文件夹").arg(path));
        // The trailing slash is what marks a folder name inside a zip.
        archive_entry_set_pathname_utf8(entry, (path + u'/').toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, info.st_mode & 0777);
        return writeHeader(entry, path);
    }

    [[nodiscard]] Expected<void, QString> addSymlink(
        archive_entry *entry, const QString &path, const QString &target)
    {
        archive_entry_set_pathname_utf8(entry, path.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFLNK);
        // Symlinks always get 0777 and the target text from the manifest entry, not from disk.
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink_utf8(entry, target.toUtf8().constData());
        return writeHeader(entry, path);
    }

    [[nodiscard]] Expected<void, QString> addFile(archive_entry *entry, const QString &path,
        const QByteArray &onDisk, const struct stat &seen)
    {
        struct stat info { };
        const bundle::FileDescriptor file
            = bundle::FileAccess::openRegularFile(AT_FDCWD, onDisk, &info);
        // Comparing the inode with the one lstat saw ties the opened descriptor to the object
        // checked before. A path swapped for another file between the two calls is refused.
        if (!file.isOpen() || info.st_ino != seen.st_ino)
            return unexpected(QStringLiteral("打不开文件 %1").arg(path));
        archive_entry_set_pathname_utf8(entry, path.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, info.st_mode & 0777);
        // The header promises info.st_size bytes, taken from the opened descriptor, and copyData
        // then insists that exactly that many are copied.
        archive_entry_set_size(entry, info.st_size);
        if (auto written = writeHeader(entry, path); !written)
            return written;
        return copyData(file.get(), path, info.st_size);
    }

    [[nodiscard]] Expected<void, QString> copyData(int file, const QString &path, qint64 size)
    {
        const bundle::FileAccess::ChunkedRead read = bundle::FileAccess::readChunks(
            file, size, [this](QByteArrayView piece) {
                // The callback reports success only when libarchive accepted the whole piece;
                // anything shorter ends the read.
                return archive_write_data(m_writer, piece.data(), static_cast<size_t>(piece.size()))
                    == piece.size();
            });
        using End = bundle::FileAccess::ChunkedRead::End;
        // Each end state gets its own message: a read failure, a write rejected by libarchive, or
        // a file whose length no longer matches the size in the header.
        if (read.end == End::failed)
            return unexpected(QStringLiteral("读取 %1 时出错").arg(path));
        if (read.end == End::stopped)
            return unexpected(QStringLiteral("无法写入 %1：%2").arg(path, archiveError(m_writer)));
        if (read.end == End::overLimit || read.total != size)
            return unexpected(QStringLiteral("%1 在打包时变了").arg(path));
        return {};
    }

    QString m_bundle;
    QString m_top;
    archive *m_writer;
};

Expected<void, QString> writeEntries(const QString &bundle, int fd)
{
    const auto manifest = BundleManifest::fromFolder(bundle);
    if (!manifest)
        return unexpected(manifest.error());
    Archive writer(archive_write_new());
    // These settings must come before archive_write_open_fd; the UTF-8 header charset keeps
    // non-ASCII names readable.
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK
        || archive_write_zip_set_compression_deflate(writer.get()) != ARCHIVE_OK
        || archive_write_set_options(writer.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK
        || archive_write_open_fd(writer.get(), fd) != ARCHIVE_OK)
        return unexpected(QStringLiteral("无法创建 zip：%1").arg(archiveError(writer.get())));
    ZipBuilder builder(bundle, writer.get());
    // The top folder goes first, with an empty path that add maps to the bundle's name.
    if (auto top = builder.add({BundleEntry::Kind::folder, {}, 0, {}, {}}); !top)
        return top;
    for (const BundleEntry &entry : zipOrder(manifest->entries())) {
        if (auto added = builder.add(entry); !added)
            return added;
    }
    // Closing writes the zip's central directory; an archive that fails to close is reported as a
    // failure.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return unexpected(QStringLiteral("无法写完 zip：%1").arg(archiveError(writer.get())));
    return {};
}

} // namespace

Expected<void, QString> write(const QString &bundle, const QString &zipPath)
{
    // QSaveFile writes to a temporary file next to zipPath. The real name appears only at commit,
    // and cancelWriting discards the temporary file.
    QSaveFile zip(zipPath);
    if (!zip.open(QIODevice::WriteOnly))
        return unexpected(QStringLiteral("无法写入 %1：%2").arg(zipPath, zip.errorString()));
    // cleanPath drops a trailing slash so that ZipBuilder's fileName yields the folder's name:
    // "Foo.app/" becomes "Foo.app" instead of giving an empty top name.
    if (auto written = writeEntries(QDir::cleanPath(bundle), zip.handle()); !written) {
        zip.cancelWriting();
        return written;
    }
    // The package is made 0644 before commit, whatever the umask.
    if (!zip.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        || !zip.commit())
        return unexpected(QStringLiteral("无法写入 %1：%2").arg(zipPath, zip.errorString()));
    return {};
}

} // namespace tokala::release::BundleZip
