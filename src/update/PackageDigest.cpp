/*
 * Hashes a file with SHA-256 by passing the open device to QCryptographicHash, which reads it in
 * pieces rather than whole.
 */
#include "update/PackageDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace tokala::update {

Expected<QString, UpdateError> PackageDigest::sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(
            UpdateError {QStringLiteral("读不了 %1：%2").arg(path, file.errorString()), {}});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData fails on a read error partway through; the file's error string then says why.
    if (!hash.addData(&file))
        return unexpected(
            UpdateError {QStringLiteral("读不了 %1：%2").arg(path, file.errorString()), {}});
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace tokala::update
