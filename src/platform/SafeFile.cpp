#include "platform/SafeFile.h"

#include "util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tokala::SafeFile {
namespace {

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Whether the directory entry at `path` may be replaced by a write: nothing there, or a regular
// file that is not a symbolic link.
bool replaceable(const QFileInfo &entry)
{
    if (entry.isSymLink())
        return false;
    return !entry.exists() || entry.isFile();
}

bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, ownerOnlyFolder);
    return true;
}

// Makes the rename that replaced a file survive a power cut.
void syncFolder(const QString &folder)
{
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

Expected<QByteArray, ReadProblem> read(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return unexpected(info.isSymLink() ? ReadProblem::notRegular : ReadProblem::missing);
    if (!info.isFile())
        return unexpected(ReadProblem::notRegular);
    if (info.size() > limit)
        return unexpected(ReadProblem::tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(ReadProblem::unreadable);
    // Read by the measured size, not the limit: a read of N bytes reserves N at once, and a
    // generous limit would cost that much memory for a small file. One byte more tells a file
    // that grew since it was measured; then the rest is read, within the limit.
    QByteArray content = file.read(info.size() + 1);
    if (content.size() > info.size())
        content += file.read(limit + 1 - content.size());
    if (content.size() > limit)
        return unexpected(ReadProblem::tooLarge);
    return content;
}

WriteOutcome write(const QString &path, const QByteArray &bytes)
{
    WriteOutcome outcome;
    const QFileInfo entry(path);
    const QString folder = entry.absolutePath();
    if (!makeFolder(folder))
        return outcome;
    if (!replaceable(entry)) {
        const std::optional<QString> aside = moveAside(path);
        if (!aside)
            return outcome;
        outcome.movedAside = *aside;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return outcome;
    file.setPermissions(ownerOnlyFile);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return outcome;
    syncFolder(folder);
    outcome.written = true;
    return outcome;
}

std::optional<QString> moveAside(const QString &path)
{
    const QString stamp = Clock::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    QString aside = base;
    // QFileInfo::exists follows links; a dangling link named like this still takes the name.
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    // rename(2) moves the entry itself: a symbolic link, not what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
}

} // namespace tokala::SafeFile
