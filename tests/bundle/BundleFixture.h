#pragma once

// Builds small application folders on disk for the bundle tests, byte-exact names included.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tokala::test {

struct FixtureItem final {
    enum class Kind { file, folder, symlink, fifo };

    Kind kind = Kind::file;
    QByteArray path; // the name's exact bytes, relative to the root
    int mode = 0644; // files only
    QByteArray data; // a file's content or a symlink's target
};

inline FixtureItem fileItem(const QByteArray &path, const QByteArray &content, int mode = 0644)
{
    return {FixtureItem::Kind::file, path, mode, content};
}

inline FixtureItem folderItem(const QByteArray &path)
{
    return {FixtureItem::Kind::folder, path, 0755, {}};
}

inline FixtureItem linkItem(const QByteArray &path, const QByteArray &target)
{
    return {FixtureItem::Kind::symlink, path, 0, target};
}

inline FixtureItem fifoItem(const QByteArray &path)
{
    return {FixtureItem::Kind::fifo, path, 0644, {}};
}

// Creates `path`'s missing parent folders below `root` (mode 0755).
inline bool makeParents(const QByteArray &root, const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray parent = root + '/' + path.left(slash);
        if (::mkdir(parent.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

inline bool writeFile(const QByteArray &full, const QByteArray &content, int mode)
{
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written
        = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    const bool moded = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    return ::close(fd) == 0 && written && moded;
}

inline bool makeItem(const QByteArray &root, const FixtureItem &item)
{
    if (!makeParents(root, item.path))
        return false;
    const QByteArray full = root + '/' + item.path;
    switch (item.kind) {
    case FixtureItem::Kind::file:
        return writeFile(full, item.data, item.mode);
    case FixtureItem::Kind::folder:
        return ::mkdir(full.constData(), 0755) == 0 || errno == EEXIST;
    case FixtureItem::Kind::symlink:
        return ::symlink(item.data.constData(), full.constData()) == 0;
    case FixtureItem::Kind::fifo:
        return ::mkfifo(full.constData(), 0644) == 0;
    }
    return false;
}

// Builds every item below `root` (which must exist); false on the first failure.
inline bool makeTree(const QString &root, const QList<FixtureItem> &items)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    for (const FixtureItem &item : items) {
        if (!makeItem(rootBytes, item))
            return false;
    }
    return true;
}

// The error of a failed result, for QVERIFY2 (which evaluates its message either way).
template <typename Result>
QByteArray errorText(const Result &result)
{
    return result.hasValue() ? QByteArray() : result.error().toUtf8();
}

// A small application folder like the one the build makes.
inline QList<FixtureItem> sampleBundle()
{
    return {
        fileItem("bin/tokala", "#!/bin/sh\necho tokala\n", 0755),
        fileItem("share/applications/tokala.desktop", "[Desktop Entry]\nName=嘟卡提醒\n"),
        fileItem("share/icons/tokala.svg", "<svg/>\n"),
        linkItem("share/icons/tokala-link.svg", "tokala.svg"),
        fileItem("share/doc/说明 1.txt", "你好\n", 0600),
        folderItem("share/empty"),
    };
}

} // namespace tokala::test

Q_DECLARE_METATYPE(tokala::test::FixtureItem)
