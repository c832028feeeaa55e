// Unpacking an update package: plain files and folders land below the destination with their
// permission bits; anything that could reach outside it, or that is not a plain file or folder,
// fails the whole archive without touching what lies beside the destination.
#include "UpdateFixtures.h"

#include "proof/PackageUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

using namespace tokala;
using namespace tokala::proof;
using namespace tokala::updatetest;

namespace {

// One archive entry to write: `type` and `perm` together make the entry's mode, and `link` goes in
// as a hard link when `hardLink` is set, otherwise as a symlink target when it is not empty.
struct Entry final {
    QByteArray name;
    int type = AE_IFREG;
    int perm = 0644;
    QByteArray data;
    QByteArray link; // a symlink's target, or what a hard link links to
    bool hardLink = false;
};

Entry fileEntry(const QByteArray &name, int perm, const QByteArray &data)
{
    return Entry {name, AE_IFREG, perm, data, {}, false};
}

Entry folderEntry(const QByteArray &name, int perm)
{
    return Entry {name, AE_IFDIR, perm, {}, {}, false};
}

Entry symlinkEntry(const QByteArray &name, const QByteArray &target)
{
    // Symlinks carry 0777 as their permission bits; their only content is the `link` target.
    return Entry {name, AE_IFLNK, 0777, {}, target, false};
}

Entry hardLinkEntry(const QByteArray &name, const QByteArray &target)
{
    // A hard link is written as a regular entry with no data; `hardLink` marks `link` as the name
    // it links to.
    return Entry {name, AE_IFREG, 0644, {}, target, true};
}

// These deleters let unique_ptr free the writer and each entry on every early `return {}` below,
// not just on success.
struct ArchiveWriterDeleter final {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
struct EntryDeleter final {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};

// `entries` as a zip, written by libarchive (which keeps names as given, "../x" included).
QByteArray zipOf(const QList<Entry> &entries, const char *options = "zip:compression=store")
{
    // `scratch` lives until the function returns, so the written file is still there when it is
    // read back at the end.
    QTemporaryDir scratch;
    const QByteArray path = QFile::encodeName(scratch.filePath(QStringLiteral("fixture.zip")));
    {
        // The inner block ends the writer's life before the file is reopened for reading.
        const std::unique_ptr<archive, ArchiveWriterDeleter> writer(archive_write_new());
        archive_write_set_format_zip(writer.get());
        // The default "store" keeps each entry's bytes uncompressed; callers pass
        // "zip:compression=deflate" for rows that need inflation.
        archive_write_set_options(writer.get(), options);
        // Every failure returns an empty array, which the tests treat as a fixture that could not
        // be built.
        if (archive_write_open_filename(writer.get(), path.constData()) != ARCHIVE_OK)
            return {};
        for (const Entry &item : entries) {
            const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
            archive_entry_set_pathname_utf8(entry.get(), item.name.constData());
            archive_entry_set_filetype(entry.get(), static_cast<unsigned>(item.type));
            archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.perm));
            archive_entry_set_size(entry.get(), item.data.size());
            // `hardLink` is checked first, so a hard link entry never also gets a symlink target.
            if (item.hardLink)
                archive_entry_set_hardlink(entry.get(), item.link.constData());
            else if (!item.link.isEmpty())
                archive_entry_set_symlink(entry.get(), item.link.constData());
            if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
                return {};
            // archive_write_data returns the count written; anything short of the full size is a
            // failure. Empty data writes 0 of 0 and passes.
            if (archive_write_data(writer.get(), item.data.constData(), item.data.size())
                != item.data.size())
                return {};
        }
        if (archive_write_close(writer.get()) != ARCHIVE_OK)
            return {};
    }
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Little-endian read of `width` bytes, highest byte first. Example: bytes 0x34 0x12 at `at`, width
// 2: i=1 gives 0x12, i=0 gives 0x1234.
quint32 readLe(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

// Inverse of readLe: byte i takes bits 8i to 8i+7 of `value`. Example: 0x1234, width 2 writes 0x34
// then 0x12.
void writeLe(QByteArray &bytes, qsizetype at, int width, quint32 value)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Rewrites, in the central directory, a field of the record of entry `name`: the way to make
// entries libarchive's writer will not produce (a pipe, a device, a size that lies).
QByteArray patchCentralRecord(
    QByteArray zip, const QByteArray &name, int offset, int width, quint32 value)
{
    // The zip end-of-central-directory record begins with "PK\x05\x06"; searching from the end
    // finds the last one.
    const qsizetype end = zip.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0)
        return {};
    // Offset 16 of the end record holds where the central directory starts, and offset 10 how many
    // records it has.
    qsizetype record = readLe(zip, end + 16, 4);
    for (quint32 left = readLe(zip, end + 10, 2); left > 0; --left) {
        // In a central record, the name length is at 28, the extra field length at 30, the comment
        // length at 32, and the name starts after the 46-byte fixed part.
        const quint32 nameLength = readLe(zip, record + 28, 2);
        // Names must match byte for byte; only the first record with that name is patched.
        if (zip.mid(record + 46, nameLength) == name) {
            writeLe(zip, record + offset, width, value);
            return zip;
        }
        record += 46 + nameLength + readLe(zip, record + 30, 2) + readLe(zip, record + 32, 2);
    }
    // An empty result when no record has the name, so the row's fixture check fails instead of
    // passing silently.
    return {};
}

// External attributes sit at offsets 38 to 41; offset 40 is their upper two bytes.
constexpr int modeOffset = 40; // upper half of the external attributes: the Unix st_mode
// The CRC-32 and the uncompressed size are changed only in the central record; the local header
// and the data keep their real values.
constexpr int crcOffset = 16;
constexpr int uncompressedSizeOffset = 24;

// The whole 16-bit mode is written, so callers pass the type bits OR'd with the permission bits.
QByteArray withMode(const QByteArray &zip, const QByteArray &name, quint32 mode)
{
    return patchCentralRecord(zip, name, modeOffset, 2, mode);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString file(int mode, const char *content)
{
    return describeFile(mode, content);
}

QString folder(int mode)
{
    return describeFolder(mode);
}

using Tree = FolderSnapshot;

} // namespace

class TestPackageUnpacker final : public QObject
{
    Q_OBJECT

private:
    // Beside the destination: a folder with a file, which no refused archive may change.
    QTemporaryDir m_root;
    // The destination does not exist before a test unpacks into it; cleanup removes it after each
    // test.
    QString destination() const { return m_root.filePath(QStringLiteral("unpacked")); }
    QString zipPath() const { return m_root.filePath(QStringLiteral("package.zip")); }
    QString outsideFile() const { return m_root.filePath(QStringLiteral("outside/secret")); }

    // Everything under the root except the destination subtree, including package.zip and
    // outside/secret, so before and after snapshots show whether a refused archive reached beside
    // the destination.
    Tree besideDestination() const
    {
        Tree tree = snapshot(m_root.path());
        // Both the exact name and the "unpacked/" prefix are needed; a bare startsWith("unpacked")
        // would also drop a sibling such as "unpacked2".
        tree.removeIf([](const auto &item) {
            return item.key() == QLatin1String("unpacked")
                || item.key().startsWith(QLatin1String("unpacked/"));
        });
        return tree;
    }

private Q_SLOTS:
    // outside/secret is made once for the whole test case and holds "keep"; tests compare against
    // it but never remove it.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("outside")));
        QVERIFY(writeFile(outsideFile(), "keep"));
    }

    // Runs after each test function and each data row, so every row starts with no destination and
    // no zip.
    void cleanup()
    {
        QDir(destination()).removeRecursively();
        QFile::remove(zipPath());
    }

    void unpacksFilesAndFolders_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<Tree>("expected");
        const auto row = [](const char *name, const QByteArray &zip, const Tree &expected) {
            QTest::newRow(name) << zip << expected;
        };
        const auto path = [](const char *relative) { return QString::fromUtf8(relative); };

        // "tokala.app/share" has no entry of its own, so it is expected as a created parent with
        // 0755 under the umask of 022.
        row("bundle",
            zipOf({folderEntry("tokala.app/", 0755), folderEntry("tokala.app/bin/", 0755),
                fileEntry("tokala.app/bin/tokala", 0755, "#!/bin/sh"),
                fileEntry("tokala.app/share/tokala.desktop", 0644, "[Desktop Entry]"),
                fileEntry("tokala.app/share/shared", 0666, "s")}),
            Tree {{path("tokala.app"), folder(0755)}, {path("tokala.app/bin"), folder(0755)},
                {path("tokala.app/bin/tokala"), file(0755, "#!/bin/sh")},
                {path("tokala.app/share"), folder(0755)},
                {path("tokala.app/share/tokala.desktop"), file(0644, "[Desktop Entry]")},
                {path("tokala.app/share/shared"), file(0666, "s")}});
        // Only the low nine bits are expected to survive: 04755 becomes 0755, 02750 becomes 0750,
        // 01777 becomes 0777.
        row("set-id and sticky bits dropped",
            zipOf({fileEntry("tokala.app/bin/setuid", 04755, "u"),
                fileEntry("tokala.app/bin/setgid", 02750, "g"),
                folderEntry("tokala.app/share/", 01777)}),
            Tree {{path("tokala.app"), folder(0755)}, {path("tokala.app/bin"), folder(0755)},
                {path("tokala.app/bin/setuid"), file(0755, "u")},
                {path("tokala.app/bin/setgid"), file(0750, "g")},
                {path("tokala.app/share"), folder(0777)}});
        // A folder entry of 0500 is expected as 0700: owner write and execute are added, while the
        // file inside keeps its 0400.
        row("folders stay open to their owner",
            zipOf({folderEntry("locked/", 0500), fileEntry("locked/inside", 0400, "x")}),
            Tree {{path("locked"), folder(0700)}, {path("locked/inside"), file(0400, "x")}});
        row("chinese names", zipOf({fileEntry("tokala.app/share/说明/提醒.txt", 0644, "嘟卡")}),
            Tree {{path("tokala.app"), folder(0755)}, {path("tokala.app/share"), folder(0755)},
                {path("tokala.app/share/说明"), folder(0755)},
                {path("tokala.app/share/说明/提醒.txt"), file(0644, "嘟卡")}});
        // "./a//b/./c" is expected at a/b/c, and a zero-byte entry still gives an empty file.
        row("dot and empty components",
            zipOf({fileEntry("./a//b/./c", 0600, "c"), fileEntry("a/empty", 0644, "")}),
            Tree {{path("a"), folder(0755)}, {path("a/b"), folder(0755)},
                {path("a/b/c"), file(0600, "c")}, {path("a/empty"), file(0644, "")}});
        // The same expected tree shape as stored rows, but the 100000 bytes must be inflated from
        // deflate data.
        row("deflated",
            zipOf({fileEntry("big", 0644, QByteArray(100000, 'z'))}, "zip:compression=deflate"),
            Tree {{path("big"), file(0644, QByteArray(100000, 'z').constData())}});
    }

    void unpacksFilesAndFolders()
    {
        QFETCH(QByteArray, zip);
        QFETCH(Tree, expected);
        // An empty zip here means zipOf failed, not that the archive was refused.
        QVERIFY(!zip.isEmpty());
        QVERIFY(writeFile(zipPath(), zip));
        // Under umask 022 (folders without an entry of their own get 0755), an archive's 0666
        // and 0777 stay as they are: the archive's bits win over the umask.
        const ::mode_t previousMask = ::umask(022);
        const auto result = PackageUnpacker::unpack(zipPath(), destination());
        ::umask(previousMask);
        QVERIFY2(result.hasValue(), qPrintable(result.error()));

        QCOMPARE(snapshot(destination()), expected);
        // The compared set is exactly owner read, write and execute, so the destination folder
        // itself must come out as 0700 whatever the umask.
        QCOMPARE(QFileInfo(destination()).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                | QFile::WriteUser | QFile::ExeUser);
    }

    void withinLimits_data()
    {
        QTest::addColumn<qsizetype>("maxEntries");
        QTest::addColumn<qint64>("maxTotalBytes");
        QTest::addColumn<bool>("accepted");

        // Three entries, 300 bytes of data.
        QTest::newRow("exactly at both limits") << qsizetype(3) << qint64(300) << true;
        // Two allowed entries against three present; with 266 this shows a limit equal to the
        // count or size is still accepted.
        QTest::newRow("one entry too many") << qsizetype(2) << qint64(300) << false;
        QTest::newRow("one byte too many") << qsizetype(3) << qint64(299) << false;
    }

    void withinLimits()
    {
        QFETCH(qsizetype, maxEntries);
        QFETCH(qint64, maxTotalBytes);
        QFETCH(bool, accepted);
        QVERIFY(writeFile(zipPath(),
            zipOf({fileEntry("a", 0644, QByteArray(100, 'a')),
                fileEntry("b", 0644, QByteArray(100, 'b')),
                fileEntry("c", 0644, QByteArray(100, 'c'))})));
        // Limits is filled in order: the entry count first, then the total byte count.
        const auto result = PackageUnpacker::unpack(
            zipPath(), destination(), PackageUnpacker::Limits {maxEntries, maxTotalBytes});
        QCOMPARE(result.hasValue(), accepted);
    }

    void refusesUnsafeArchive_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<qsizetype>("maxEntries");
        QTest::addColumn<qint64>("maxTotalBytes");

        // `defaults` supplies the limit that a row does not test, so only one limit is exceeded at
        // a time.
        const PackageUnpacker::Limits defaults;
        const auto row = [&](const char *name, const QByteArray &zip,
                             qsizetype maxEntries = PackageUnpacker::Limits {}.maxEntries,
                             qint64 maxTotalBytes = PackageUnpacker::Limits {}.maxTotalBytes) {
            // A fixture that could not be built must not pass as a refused archive.
            QVERIFY2(!zip.isEmpty() || qstrcmp(name, "empty file") == 0, name);
            QTest::newRow(name) << zip << maxEntries << maxTotalBytes;
        };
        // Rows that put `harmless` first let one plain file be written before the bad entry is
        // met; refusesUnsafeArchive allows that.
        const Entry harmless = fileEntry("tokala.app/bin/tokala", 0755, "ok");
        const QByteArray absoluteOutside = QFile::encodeName(outsideFile());

        row("parent of destination", zipOf({harmless, fileEntry("../evil", 0644, "x")}));
        row("into sibling folder", zipOf({fileEntry("../outside/secret", 0644, "x")}));
        row("dot-dot inside the name", zipOf({fileEntry("a/../../b", 0644, "x")}));
        row("dot-dot folder", zipOf({folderEntry("a/../../outside/", 0755)}));
        row("absolute /etc", zipOf({fileEntry("/etc/x", 0644, "x")}));
        row("absolute into sibling", zipOf({fileEntry(absoluteOutside, 0644, "x")}));
        row("backslash", zipOf({fileEntry("..\\outside\\secret", 0644, "x")}));
        // "./" names the destination itself, which is refused rather than merged into.
        row("names the destination", zipOf({folderEntry("./", 0755)}));
        row("symlink out", zipOf({symlinkEntry("tokala.app/out", "../../outside")}));
        row("symlink then write through it",
            zipOf({symlinkEntry("link", "../outside"), fileEntry("link/secret", 0644, "x")}));
        // A symlink pointing inside the bundle is refused too, so no symlink row in this table is
        // accepted, whatever its target.
        row("symlink inside", zipOf({harmless, symlinkEntry("tokala.app/bin/t", "tokala")}));
        row("symlink to absolute", zipOf({symlinkEntry("abs", absoluteOutside)}));
        // An empty plain file named "special" whose mode is rewritten below, giving device and
        // socket entries.
        const QByteArray plain = zipOf({harmless, fileEntry("special", 0644, "")});
        row("character device", withMode(plain, "special", AE_IFCHR | 0644));
        row("block device", withMode(plain, "special", AE_IFBLK | 0644));
        row("socket", withMode(plain, "special", AE_IFSOCK | 0644));
        // A repeated name is refused rather than overwritten.
        row("same file twice",
            zipOf({fileEntry("a", 0644, "first"), fileEntry("a", 0644, "second")}));
        row("file where a folder was",
            zipOf({fileEntry("a/b", 0644, "x"), fileEntry("a", 0644, "y")}));
        row("folder where a file was", zipOf({fileEntry("a", 0644, "x"), folderEntry("a/", 0755)}));
        const QByteArray good
            = zipOf({harmless, fileEntry("tokala.app/share/big", 0644, QByteArray(4000, 'b'))});
        // Half of `good`, which cuts off the central directory and the end record.
        row("truncated", good.left(good.size() / 2));
        // The end record is at least 22 bytes, so dropping the last 10 leaves it incomplete.
        row("cut before the end record", good.left(good.size() - 10));
        // Only the central record's CRC changes; the data no longer matches its stated checksum.
        row("bad checksum",
            patchCentralRecord(good, "tokala.app/bin/tokala", crcOffset, 4, 0x1234));
        // Starts with "PK" but has no zip structure behind it.
        row("not a zip", "PK but not really a zip archive, just text\n");
        row("empty file", QByteArray());
        // `good` holds 2 + 4000 = 4002 bytes of data, over a limit of 1000.
        row("entry over the byte limit", good, defaults.maxEntries, 1000);
        // `good` has two entries against a limit of one.
        row("too many entries", good, 1, defaults.maxTotalBytes);
        // A zip bomb: the record claims 10 bytes, the data inflates to 100 000.
        const QByteArray bomb
            = zipOf({fileEntry("bomb", 0644, QByteArray(100000, '\0'))}, "zip:compression=deflate");
        // The central record now claims 10 bytes while the data inflates to 100000, so the
        // 1000-byte limit can only catch it by counting inflated bytes.
        row("size that lies", patchCentralRecord(bomb, "bomb", uncompressedSizeOffset, 4, 10),
            defaults.maxEntries, 1000);
    }

    void refusesUnsafeArchive()
    {
        QFETCH(QByteArray, zip);
        QFETCH(qsizetype, maxEntries);
        QFETCH(qint64, maxTotalBytes);
        // The "empty file" row writes a zero-byte zip, which must also be refused.
        QVERIFY(writeFile(zipPath(), zip));
        // Taken after the zip is written, so the zip itself is part of both snapshots.
        const Tree before = besideDestination();
        // Without the sibling file the later comparison would prove nothing.
        QVERIFY(before.contains(QStringLiteral("outside/secret")));

        const auto result = PackageUnpacker::unpack(
            zipPath(), destination(), PackageUnpacker::Limits {maxEntries, maxTotalBytes});

        QVERIFY(!result.hasValue());
        QVERIFY(!result.error().isEmpty());
        QCOMPARE(besideDestination(), before);
        // Covers the "absolute /etc" row, which lies outside the root that besideDestination looks
        // at.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/x")));
        // What did get written before the refusal is only plain files and folders.
        const Tree partial = snapshot(destination());
        // The loop does nothing when the destination was never created or is empty.
        for (const QString &description : partial)
            QVERIFY2(description.startsWith(QLatin1String("file "))
                    || description.startsWith(QLatin1String("dir ")),
                qPrintable(description));
    }

    void unrepresentableEntriesStayPlain_data()
    {
        QTest::addColumn<QByteArray>("zip");

        // A zip has no hard links (libarchive writes such an entry as an empty file), and
        // libarchive reads a pipe's mode as a plain file's. Whatever the archive meant, unpacking
        // it may only give an empty plain file or a refusal, never a link to the named file.
        QTest::newRow("hard link, absolute")
            << zipOf({hardLinkEntry("special", QFile::encodeName(outsideFile()))});
        QTest::newRow("hard link, relative")
            << zipOf({hardLinkEntry("special", "../outside/secret")});
        QTest::newRow("fifo") << withMode(
            zipOf({fileEntry("special", 0644, "")}), "special", AE_IFIFO | 0644);
    }

    void unrepresentableEntriesStayPlain()
    {
        QFETCH(QByteArray, zip);
        QVERIFY(!zip.isEmpty());
        QVERIFY(writeFile(zipPath(), zip));
        const Tree before = besideDestination();

        const auto result = PackageUnpacker::unpack(zipPath(), destination());

        QCOMPARE(besideDestination(), before);
        struct stat status = {};
        // stat must succeed, so the outside file still exists.
        QCOMPARE(::stat(QFile::encodeName(outsideFile()).constData(), &status), 0);
        // A link count of 1 shows no hard link to the outside file was made.
        QCOMPARE(status.st_nlink, ::nlink_t(1));
        const Tree unpacked = snapshot(destination());
        // Either exactly one empty 0644 file named "special", or nothing at all.
        if (result.hasValue())
            QCOMPARE(unpacked, (Tree {{QStringLiteral("special"), file(0644, "")}}));
        else
            QVERIFY(unpacked.isEmpty());
    }

    // A destination that already exists and holds a file is refused and left exactly as it was.
    void refusesExistingDestination()
    {
        QVERIFY(writeFile(zipPath(), zipOf({fileEntry("tokala.app/bin/tokala", 0755, "new")})));
        QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("unpacked")));
        QVERIFY(writeFile(QDir(destination()).filePath(QStringLiteral("old")), "old"));
        const Tree before = snapshot(destination());

        const auto result = PackageUnpacker::unpack(zipPath(), destination());

        QVERIFY(!result.hasValue());
        QCOMPARE(snapshot(destination()), before);
    }

    void refusesMissingArchive()
    {
        // No zip is written here, so cleanup has left none at zipPath().
        const auto result = PackageUnpacker::unpack(zipPath(), destination());
        QVERIFY(!result.hasValue());
        // The error must name the archive path.
        QVERIFY(result.error().contains(zipPath()));
    }

    void findBundle_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("symlink"); // "name>target"
        QTest::addColumn<QString>("expected");

        const QString app = QStringLiteral("tokala.app");
        QTest::newRow("one bundle") << QStringList {app} << QStringList {} << QString() << app;
        QTest::newRow("bundle among other things")
            << QStringList {app, QStringLiteral("docs")} << QStringList {QStringLiteral("README")}
            << QString() << app;
        QTest::newRow("nothing") << QStringList {} << QStringList {} << QString() << QString();
        QTest::newRow("no .app") << QStringList {QStringLiteral("tokala")} << QStringList {}
                                 << QString() << QString();
        QTest::newRow("two bundles") << QStringList {app, QStringLiteral("other.app")}
                                     << QStringList {} << QString() << QString();
        // A hidden name ending in ".app" still counts as a second bundle.
        QTest::newRow("hidden second bundle") << QStringList {app, QStringLiteral(".x.app")}
                                              << QStringList {} << QString() << QString();
        QTest::newRow("a file named .app")
            << QStringList {} << QStringList {QStringLiteral("x.app")} << QString() << QString();
        // A file named like a bundle beside the real one also makes the result empty, not just a
        // second folder.
        QTest::newRow("a file named .app beside the bundle")
            << QStringList {app} << QStringList {QStringLiteral("x.app")} << QString() << QString();
        // Only top-level entries are searched; a bundle one folder down is not found.
        QTest::newRow("one folder down") << QStringList {QStringLiteral("pkg/tokala.app")}
                                         << QStringList {} << QString() << QString();
        // A symlink named y.app pointing to a folder does not count as a bundle.
        QTest::newRow("symlink to a folder")
            << QStringList {QStringLiteral("real")} << QStringList {}
            << QStringLiteral("y.app>real") << QString();
    }

    void findBundle()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, symlink);
        QFETCH(QString, expected);
        QDir top(destination());
        // mkpath(".") creates the destination itself even for rows with no folders.
        QVERIFY(top.mkpath(QStringLiteral(".")));
        for (const QString &name : folders)
            QVERIFY(top.mkpath(name));
        for (const QString &name : files)
            QVERIFY(writeFile(top.filePath(name), "x"));
        if (!symlink.isEmpty()) {
            const QStringList parts = symlink.split(QLatin1Char('>'));
            // QFile::link takes the target first; "real" is a relative target resolved from the
            // link's folder.
            QVERIFY(QFile::link(parts.at(1), top.filePath(parts.at(0))));
        }

        // An empty expectation means findBundle must return an empty string; otherwise the full
        // path under the destination.
        QCOMPARE(PackageUnpacker::findBundle(destination()),
            expected.isEmpty() ? QString() : top.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestPackageUnpacker)
#include "tst_packageunpacker.moc"
