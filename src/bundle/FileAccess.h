#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace tokala::bundle {

// An open file descriptor that closes itself.
class FileDescriptor final
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    { }
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    ~FileDescriptor();
    Q_DISABLE_COPY(FileDescriptor)

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// Opening and reading below a folder by name, never following a symlink in the last component:
// a link, a pipe or a device where a file or folder is expected fails (errno says why).
namespace FileAccess {

// `at` is an open folder or AT_FDCWD.
[[nodiscard]] FileDescriptor openFolder(int at, const QByteArray &name);
// A regular file only; `info` receives its fstat. Opening never blocks, even on a pipe.
[[nodiscard]] FileDescriptor openRegularFile(int at, const QByteArray &name, struct stat *info);
// The names in an open folder except "." and "..", in no particular order; nullopt on error.
[[nodiscard]] std::optional<QList<QByteArray>> list(int folder);
// The whole of a regular file that must be exactly `size` bytes long; nullopt otherwise.
[[nodiscard]] std::optional<QByteArray> readExactly(int at, const QByteArray &name, qsizetype size);

// How reading an open file in pieces ended, and how many bytes came.
struct ChunkedRead final {
    enum class End {
        done, // the end of the file
        failed, // a read failed; errno says why
        overLimit, // more than the limit came; the last piece was not handed on
        stopped, // the consumer said stop
    };
    End end = End::done;
    qint64 total = 0;
};

// Reads `file` to its end in 64 KiB pieces, handing each to `consume`, which returns false to
// stop. Stops as soon as more than `limit` bytes have come.
[[nodiscard]] ChunkedRead readChunks(
    int file, qint64 limit, const std::function<bool(QByteArrayView piece)> &consume);

} // namespace FileAccess

} // namespace tokala::bundle
