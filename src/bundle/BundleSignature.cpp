/*
 * Signs an application folder and checks that signature, keeping a raw Ed25519 public key and a
 * signature of the folder's manifest text in its signature folder. sign() first makes the
 * signature folder a real 0755 folder that holds at most the two signature files. It then builds
 * the manifest, signs its text and writes both files. verify() reads both files through
 * descriptors that never follow a final link, rebuilds the manifest and checks it against the
 * carried key, while identity() reads only the key. The manifest leaves the signature folder out,
 * so writing the signature does not change what was signed.
 */
#include "bundle/BundleSignature.h"

#include "bundle/BundleManifest.h"
#include "bundle/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tokala::bundle::BundleSignature {

namespace {

// Names inside the signature folder; holdsOnlySignatureFiles accepts these two and no other name.
constexpr char publicKeyName[] = "public-key";
constexpr char signatureName[] = "manifest.sig";
// Forced with fchmod after mkdirat, so a umask or an existing folder with other bits still ends up
// at 0755.
constexpr mode_t folderMode = 0755;
// 0644: owner read and write, group and others read only; set on the temporary file before any
// byte is written.
constexpr QFileDevice::Permissions fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
    | QFileDevice::ReadOther;

struct SignatureFiles final {
    QByteArray publicKey;
    QByteArray signature;
};

// Reads errno when called, so it must come right after the failing system call, before anything
// else can set errno again.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder's "signature" folder, opened without following a link on the way.
FileDescriptor openSignatureFolder(const QString &folder)
{
    // Both steps open with O_NOFOLLOW and O_DIRECTORY, so a symlink in place of the folder or of
    // its signature folder fails instead of being followed; failure gives an invalid descriptor.
    const FileDescriptor top = FileAccess::openFolder(AT_FDCWD, QFile::encodeName(folder));
    if (!top.isOpen())
        return {};
    return FileAccess::openFolder(top.get(), BundleManifest::signatureFolderName);
}

bool holdsOnlySignatureFiles(const QList<QByteArray> &names)
{
    // True for an empty list too, so an empty signature folder passes; any other name fails.
    return std::all_of(names.cbegin(), names.cend(),
        [](const QByteArray &name) { return name == publicKeyName || name == signatureName; });
}

std::optional<SignatureFiles> readSignatureFiles(const QString &folder)
{
    const FileDescriptor signatureFolder = openSignatureFolder(folder);
    if (!signatureFolder.isOpen())
        return std::nullopt;
    const auto names = FileAccess::list(signatureFolder.get());
    // An extra name in the signature folder makes the whole signature unreadable rather than being
    // ignored.
    if (!names || !holdsOnlySignatureFiles(*names))
        return std::nullopt;
    // readExactly demands a regular file of exactly the expected size, so a link, a pipe, or a
    // file that is too short or too long gives nullopt.
    auto publicKey
        = FileAccess::readExactly(signatureFolder.get(), publicKeyName, SigningKey::publicKeyBytes);
    auto signature
        = FileAccess::readExactly(signatureFolder.get(), signatureName, SigningKey::signatureBytes);
    if (!publicKey || !signature)
        return std::nullopt;
    return SignatureFiles {std::move(*publicKey), std::move(*signature)};
}

// Makes sure `folder`/signature is a real folder (mode 0755) that holds nothing but an older
// signature, so that what sign() leaves behind is exactly what verify() accepts.
Expected<void, QString> prepareSignatureFolder(const QString &folder)
{
    const FileDescriptor top = FileAccess::openFolder(AT_FDCWD, QFile::encodeName(folder));
    if (!top.isOpen())
        return unexpected(QStringLiteral("打不开文件夹 %1：%2").arg(folder, systemError()));
    const char *name = BundleManifest::signatureFolderName;
    // EEXIST is accepted so that re-signing works; whether the existing name really is a folder is
    // checked by the open below.
    if (::mkdirat(top.get(), name, folderMode) != 0 && errno != EEXIST)
        return unexpected(QStringLiteral("无法创建 %1/%2：%3")
                              .arg(folder, QLatin1StringView(name), systemError()));
    const FileDescriptor signatureFolder = FileAccess::openFolder(top.get(), name);
    if (!signatureFolder.isOpen())
        return unexpected(QStringLiteral("%1/%2 不是文件夹").arg(folder, QLatin1StringView(name)));
    if (::fchmod(signatureFolder.get(), folderMode) != 0)
        return unexpected(QStringLiteral("无法设置 %1/%2 的权限：%3")
                              .arg(folder, QLatin1StringView(name), systemError()));
    const auto names = FileAccess::list(signatureFolder.get());
    // Only an older public-key and manifest.sig may be present; the writes in sign() replace them.
    if (!names || !holdsOnlySignatureFiles(*names))
        return unexpected(
            QStringLiteral("%1/%2 里有签名以外的东西").arg(folder, QLatin1StringView(name)));
    return {};
}

Expected<void, QString> writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failed write leaves
    // the earlier file as it was.
    QSaveFile file(path);
    // The short-circuit order sets permissions before writing, and commit() runs only when every
    // byte went out.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(fileMode)
        || file.write(bytes) != bytes.size() || !file.commit())
        return unexpected(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
    return {};
}

} // namespace

Expected<void, QString> sign(const QString &folder, const SigningKey &key)
{
    const QString root = QDir::cleanPath(folder);
    // Preparing comes before listing, so a refused signature folder stops signing before any file
    // is hashed.
    if (auto prepared = prepareSignatureFolder(root); !prepared)
        return prepared;
    const auto manifest = BundleManifest::fromFolder(root);
    if (!manifest)
        return unexpected(manifest.error());
    const QByteArray publicKey = key.publicKey();
    const QByteArray signature = key.sign(manifest->text());
    // publicKey() and sign() return empty bytes when OpenSSL fails, and these size checks catch
    // that.
    if (publicKey.size() != SigningKey::publicKeyBytes
        || signature.size() != SigningKey::signatureBytes)
        return unexpected(QStringLiteral("签名失败（OpenSSL）"));
    if (auto written = writeFile(root + u'/' + QLatin1StringView(publicKeyFile), publicKey);
        !written)
        return written;
    return writeFile(root + u'/' + QLatin1StringView(signatureFile), signature);
}

Expected<QString, Problem> verify(const QString &folder)
{
    const QString root = QDir::cleanPath(folder);
    const auto files = readSignatureFiles(root);
    // A missing, odd or malformed key file counts as unreadable; invalid is kept for a key that
    // loads but whose folder cannot be listed or whose signature does not match.
    if (!files || !SigningKey::isValidPublicKey(files->publicKey))
        return unexpected(Problem::unreadable);
    const auto manifest = BundleManifest::fromFolder(root);
    // A folder that can no longer be listed (a pipe inside it, a non-UTF-8 name, too many entries)
    // is reported as invalid, not unreadable.
    if (!manifest)
        return unexpected(Problem::invalid);
    if (!SigningKey::verify(files->publicKey, manifest->text(), files->signature))
        return unexpected(Problem::invalid);
    return SigningKey::fingerprint(files->publicKey);
}

QString identity(const QString &folder)
{
    // Unlike verify(), this neither lists the signature folder nor reads manifest.sig; the
    // public-key file only has to be a regular 32-byte file that OpenSSL accepts.
    const FileDescriptor signatureFolder = openSignatureFolder(QDir::cleanPath(folder));
    if (!signatureFolder.isOpen())
        return {};
    const auto publicKey
        = FileAccess::readExactly(signatureFolder.get(), publicKeyName, SigningKey::publicKeyBytes);
    if (!publicKey || !SigningKey::isValidPublicKey(*publicKey))
        return {};
    return SigningKey::fingerprint(*publicKey);
}

} // namespace tokala::bundle::BundleSignature
