#pragma once

#include "bundle/SigningKey.h"
#include "util/Expected.h"

#include <QString>

namespace tokala::bundle {

// The signature of an application folder, kept in its "signature" folder:
//   signature/public-key     the signer's raw 32-byte Ed25519 public key
//   signature/manifest.sig   the 64-byte signature of the folder's BundleManifest text
namespace BundleSignature {

inline constexpr char publicKeyFile[] = "signature/public-key";
inline constexpr char signatureFile[] = "signature/manifest.sig";

enum class Problem {
    unreadable, // no signature folder, or its files are missing, odd (links, wrong sizes) or
                // unreadable
    invalid, // the files on disk are not what was signed, or the signature does not match the key
};

// Signs `folder` in place: writes the two files above (replacing an older signature).
[[nodiscard]] Expected<void, QString> sign(const QString &folder, const SigningKey &key);

// Rebuilds the manifest from the files on disk and checks the signature against the public key
// the folder carries. Returns the signer's identity (SigningKey::fingerprint).
[[nodiscard]] Expected<QString, Problem> verify(const QString &folder);

// The identity of the key the folder carries, without checking the files; empty when the
// folder has no readable public key.
[[nodiscard]] QString identity(const QString &folder);

} // namespace BundleSignature

} // namespace tokala::bundle
