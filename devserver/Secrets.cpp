/*
 * Provides random tokens, ids and integers drawn from Qt's system random generator, together with
 * a SHA-256 hex digest and a byte comparison for secrets.
 */
#include "Secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tokala::devserver::secrets {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

} // namespace

QString randomToken(int bytes)
{
    // URL-safe base64 without padding, so 32 bytes give 43 characters.
    return QString::fromLatin1(randomBytes(bytes).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newId()
{
    // 12 bytes give 24 lowercase hex characters.
    return QString::fromLatin1(randomBytes(12).toHex());
}

int randomBetween(int low, int high)
{
    if (high <= low)
        return low;
    // Both ends are inclusive: for 3 and 5, bounded(3) gives 0 to 2, so the result is 3 to 5.
    return low + static_cast<int>(QRandomGenerator::system()->bounded(high - low + 1));
}

QByteArray sha256Hex(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Every byte is compared, with differences ORed together and no early exit once a mismatch is
    // found.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace tokala::devserver::secrets
