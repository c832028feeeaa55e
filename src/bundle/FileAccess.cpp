/*
 * Wraps POSIX descriptors in an owning, move-only type and opens and reads files by name below a
 * folder without following a final symlink. openFolder and openRegularFile open below a folder
 * descriptor or AT_FDCWD. list, readExactly and readChunks work on descriptors like the ones those
 * return. Failures come back as an invalid descriptor, nullopt or a ChunkedRead end, with errno
 * left describing the cause.
 */
#include "bundle/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tokala::bundle {

// The moved-from object is left at -1, so its destructor closes nothing.
FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    // A self-move is skipped; otherwise the descriptor would be closed and then kept.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace FileAccess {

FileDescriptor openFolder(int at, const QByteArray &name)
{
    // O_CLOEXEC keeps the descriptor out of child processes.
    return FileDescriptor(
        ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileDescriptor openRegularFile(int at, const QByteArray &name, struct stat *info)
{
    // O_NONBLOCK lets opening a FIFO return at once, and the S_ISREG check then refuses it.
    FileDescriptor file(
        ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return file;
    // On this failure the freshly opened descriptor is closed by its destructor.
    if (::fstat(file.get(), info) != 0)
        return {};
    if (!S_ISREG(info->st_mode)) {
        // EINVAL marks an object that opened but is not a regular file, so callers still get a
        // meaningful errno.
        errno = EINVAL;
        return {};
    }
    return file;
}

std::optional<QList<QByteArray>> list(int folder)
{
    // fdopendir takes over the descriptor it is given, so it gets its own copy.
    const int copy = ::dup(folder);
    if (copy < 0)
        return std::nullopt;
    DIR *stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(stream);
    QList<QByteArray> names;
    // readdir returns null both at the end and on error; errno, reset before each call, tells the
    // two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(stream)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.append(QByteArray(name));
        errno = 0;
    }
    // Saved because closedir may change errno.
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

std::optional<QByteArray> readExactly(int at, const QByteArray &name, qsizetype size)
{
    struct stat info { };
    const FileDescriptor file = openRegularFile(at, name, &info);
    if (!file.isOpen() || info.st_size != size)
        return std::nullopt;
    // One byte more than expected tells a file that grew since the fstat.
    QByteArray bytes(size + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    // For size 32 the buffer holds 33 bytes: filling 33 means the file grew, stopping short means
    // it shrank, and either case fails the check below.
    while (filled < bytes.size()) {
        const ssize_t got
            = ::read(file.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    if (filled != size)
        return std::nullopt;
    bytes.truncate(size);
    return bytes;
}

ChunkedRead readChunks(
    int file, qint64 limit, const std::function<bool(QByteArrayView piece)> &consume)
{
    constexpr qsizetype chunkBytes = 64 * 1024;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    ChunkedRead read;
    for (;;) {
        const ssize_t got = ::read(file, chunk.data(), static_cast<size_t>(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.end = ChunkedRead::End::failed;
            return read;
        }
        if (got == 0)
            return read;
        read.total += got;
        // Checked before consume, so the piece that crosses the limit counts in total but is not
        // handed on: with limit 100000, the second 65536-byte piece brings total to 131072 and
        // ends the read as overLimit.
        if (read.total > limit) {
            read.end = ChunkedRead::End::overLimit;
            return read;
        }
        if (!consume(QByteArrayView(chunk.constData(), got))) {
            read.end = ChunkedRead::End::stopped;
            return read;
        }
    }
}

} // namespace FileAccess

} // namespace tokala::bundle
