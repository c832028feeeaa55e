/*
 * Swaps two folders in one step with the Linux renameat2 call and turns a failure into an
 * UpdateError with the system's error text.
 */
#include "update/BundleSwap.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace tokala::update {

Expected<void, UpdateError> BundleSwap::exchange(const QString &replacement, const QString &current)
{
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(current);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return {};
    // errno is saved first because strerror and the string building may change it.
    const int error = errno;
    return unexpected(UpdateError {
        QStringLiteral("换不了 %1：%2").arg(current, QString::fromLocal8Bit(std::strerror(error))),
        QStringLiteral("renameat2 errno %1").arg(error)});
}

} // namespace tokala::update
