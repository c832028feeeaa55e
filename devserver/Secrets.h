#pragma once

#include <QByteArray>
#include <QString>

namespace tokala::devserver {

// Random secrets and identifiers, all from the system's secure random source.
namespace secrets {

// `bytes` random bytes as unpadded base64url text (tokens, poll secrets, tickets).
[[nodiscard]] QString randomToken(int bytes = 32);
// A record identifier: 24 lower-case hexadecimal digits.
[[nodiscard]] QString newId();
// A random integer in [low, high].
[[nodiscard]] int randomBetween(int low, int high);
// SHA-256 of the UTF-8 text, hexadecimal: how secrets are kept at rest.
[[nodiscard]] QByteArray sha256Hex(const QString &text);
// Compares two secrets in time that does not depend on where they differ.
[[nodiscard]] bool sameSecret(const QByteArray &a, const QByteArray &b);

} // namespace secrets

} // namespace tokala::devserver
