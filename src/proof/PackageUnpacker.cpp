#include "proof/PackageUnpacker.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace tokala::proof::PackageUnpacker {

namespace {

struct ReaderDeleter final {
    void operator()(archive *reader) const { archive_read_free(reader); }
};
struct WriterDeleter final {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

constexpr size_t readBlockSize = 10240;

// No absolute-path check here: every name gets the (absolute) destination put in front of it, after
// cleanRelativeName has refused absolute names itself.
constexpr int extractFlags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
    | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_NO_OVERWRITE;

QString errorOf(archive *handle)
{
    const char *text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("libarchive 未说明原因");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The entry's name with "." and empty components dropped, or why it could lead anywhere but
// below the destination.
Expected<QByteArray, QString> cleanRelativeName(const QByteArray &name)
{
    const QString shown = QString::fromUtf8(name);
    if (name.isEmpty())
        return unexpected(QStringLiteral("压缩包里有一项没有名字"));
    if (name.startsWith('/'))
        return unexpected(QStringLiteral("%1：绝对路径").arg(shown));
    if (name.contains('\\'))
        return unexpected(QStringLiteral("%1：名字里有反斜杠").arg(shown));
    QByteArrayList kept;
    for (const QByteArray &part : name.split('/')) {
        if (part == "..")
            return unexpected(QStringLiteral("%1：路径里有 ..").arg(shown));
        if (!part.isEmpty() && part != ".")
            kept.append(part);
    }
    if (kept.isEmpty())
        return unexpected(QStringLiteral("%1：指向目标文件夹本身").arg(shown));
    return kept.join('/');
}

// Creates the destination with mode 0700 and returns its path without symlinks, so that
// libarchive's symlink check along the whole path does not trip over, say, a linked home folder.
Expected<QByteArray, QString> createDestination(const QString &destination)
{
    const QByteArray native = QFile::encodeName(destination);
    if (::mkdir(native.constData(), 0700) != 0) {
        const int error = errno;
        return unexpected(QStringLiteral("建不了 %1：%2").arg(destination, systemError(error)));
    }
    if (::chmod(native.constData(), 0700) != 0) {
        const int error = errno;
        return unexpected(
            QStringLiteral("改不了 %1 的权限：%2").arg(destination, systemError(error)));
    }
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    if (canonical.isEmpty())
        return unexpected(QStringLiteral("找不到刚建的 %1").arg(destination));
    return QFile::encodeName(canonical);
}

// One run of unpacking: reads the entries one by one, checks each, writes it below the root.
class Extraction final
{
public:
    Extraction(QByteArray root, const Limits &limits)
        : m_root(std::move(root))
        , m_limits(limits)
    { }
    Q_DISABLE_COPY_MOVE(Extraction)

    Expected<void, QString> run(const QString &zipPath)
    {
        if (auto opened = open(zipPath); !opened)
            return opened;
        for (;;) {
            archive_entry *entry = nullptr;
            const int status = archive_read_next_header(m_reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status != ARCHIVE_OK)
                return unexpected(QStringLiteral("读不了压缩包：%1").arg(errorOf(m_reader.get())));
            if (auto written = extract(entry); !written)
                return written;
        }
        // Folder permissions are set only now, after everything inside them has been written.
        if (archive_write_close(m_writer.get()) != ARCHIVE_OK)
            return unexpected(QStringLiteral("写不完解压的文件：%1").arg(errorOf(m_writer.get())));
        return {};
    }

private:
    Expected<void, QString> open(const QString &zipPath)
    {
        m_reader.reset(archive_read_new());
        m_writer.reset(archive_write_disk_new());
        if (!m_reader || !m_writer)
            return unexpected(QStringLiteral("libarchive 无法初始化"));
        // Only the reader that starts from the central directory: the streaming one would accept
        // an archive cut short and trusts local headers that can disagree with the directory.
        archive_read_support_format_zip_seekable(m_reader.get());
        archive_write_disk_set_options(m_writer.get(), extractFlags);
        const QByteArray path = QFile::encodeName(zipPath);
        if (archive_read_open_filename(m_reader.get(), path.constData(), readBlockSize)
            != ARCHIVE_OK)
            return unexpected(
                QStringLiteral("打不开 %1：%2").arg(zipPath, errorOf(m_reader.get())));
        return {};
    }

    Expected<void, QString> extract(archive_entry *entry)
    {
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const QByteArray name(utf8 ? utf8 : archive_entry_pathname(entry));
        auto relative = admit(entry, name);
        if (!relative)
            return unexpected(relative.error());
        const QString shown = QString::fromUtf8(name);
        const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        const mode_t permissions = archive_entry_perm(entry) & 0777;
        archive_entry_set_perm(entry, isFolder ? (permissions | 0700) : permissions);
        archive_entry_copy_pathname(entry, (m_root + '/' + *relative).constData());
        if (archive_write_header(m_writer.get(), entry) != ARCHIVE_OK)
            return unexpected(QStringLiteral("%1：%2").arg(shown, errorOf(m_writer.get())));
        if (!isFolder) {
            if (auto copied = copyData(shown); !copied)
                return copied;
        }
        if (archive_write_finish_entry(m_writer.get()) != ARCHIVE_OK)
            return unexpected(QStringLiteral("%1：%2").arg(shown, errorOf(m_writer.get())));
        return {};
    }

    // The entry's cleaned relative path, or why it may not be unpacked at all.
    Expected<QByteArray, QString> admit(archive_entry *entry, const QByteArray &name)
    {
        if (++m_entries > m_limits.maxEntries)
            return unexpected(QStringLiteral("压缩包的项数超过 %1").arg(m_limits.maxEntries));
        auto relative = cleanRelativeName(name);
        if (!relative)
            return relative;
        const QString shown = QString::fromUtf8(name);
        const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        const bool isFile = archive_entry_filetype(entry) == AE_IFREG;
        if (archive_entry_hardlink(entry) || !(isFolder || isFile))
            return unexpected(QStringLiteral("%1：不是普通文件或文件夹").arg(shown));
        if (auto claimed = claim(*relative, isFolder); !claimed)
            return unexpected(QStringLiteral("%1：%2").arg(shown, claimed.error()));
        if (isFile && archive_entry_size_is_set(entry)
            && archive_entry_size(entry) > m_limits.maxTotalBytes - m_totalBytes)
            return unexpected(tooLarge(shown));
        return relative;
    }

    // Records what the entry puts at `path` (and the folders above it). A name that comes twice,
    // or a file where a folder goes, is refused: otherwise which one wins would be up to the order.
    Expected<void, QString> claim(const QByteArray &path, bool isFolder)
    {
        for (qsizetype slash = path.indexOf('/'); slash >= 0;
             slash = path.indexOf('/', slash + 1)) {
            const QByteArray parent = path.left(slash);
            if (!m_folders.value(parent, true))
                return unexpected(QStringLiteral("上级是文件"));
            m_folders.insert(parent, true);
        }
        const auto existing = m_folders.constFind(path);
        if (existing != m_folders.cend() && !(isFolder && *existing))
            return unexpected(QStringLiteral("重复出现"));
        m_folders.insert(path, isFolder);
        return {};
    }

    // Copies the entry's data, counting the bytes actually read: the sizes a zip declares can lie.
    Expected<void, QString> copyData(const QString &shown)
    {
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(m_reader.get(), &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return {};
            if (status != ARCHIVE_OK)
                return unexpected(QStringLiteral("%1：%2").arg(shown, errorOf(m_reader.get())));
            m_totalBytes += static_cast<qint64>(size);
            if (m_totalBytes > m_limits.maxTotalBytes)
                return unexpected(tooLarge(shown));
            if (archive_write_data_block(m_writer.get(), block, size, offset) != ARCHIVE_OK)
                return unexpected(QStringLiteral("%1：%2").arg(shown, errorOf(m_writer.get())));
        }
    }

    QString tooLarge(const QString &shown) const
    {
        return QStringLiteral("%1：解压后超过 %2 字节").arg(shown).arg(m_limits.maxTotalBytes);
    }

    const QByteArray m_root;
    const Limits m_limits;
    Reader m_reader;
    Writer m_writer;
    qsizetype m_entries = 0;
    qint64 m_totalBytes = 0;
    QHash<QByteArray, bool> m_folders; // every path written so far: true for a folder
};

} // namespace

Expected<void, QString> unpack(
    const QString &zipPath, const QString &destination, const Limits &limits)
{
    auto root = createDestination(destination);
    if (!root)
        return unexpected(root.error());
    Extraction extraction(std::move(*root), limits);
    return extraction.run(zipPath);
}

QString findBundle(const QString &destination)
{
    const QDir folder(destination);
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QString found;
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".app")))
            continue;
        if (!found.isEmpty() || entry.isSymLink() || !entry.isDir())
            return {};
        found = folder.filePath(entry.fileName());
    }
    return found;
}

} // namespace tokala::proof::PackageUnpacker
