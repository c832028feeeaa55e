#pragma once

#include <QByteArray>
#include <QList>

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

} // namespace FileAccess

} // namespace tokala::bundle
