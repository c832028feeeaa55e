/*
 * Carries out the release tool's subcommands on top of the bundle library: key generation,
 * signing, verification, identity and manifest printing, and packing. Every command checks its
 * positional argument count first and returns status 2 through fail, which prefixes the message on
 * stderr; later failures return 1. pack chains the steps in a fixed order: option checks, an
 * existing-package check, a symlink scan, key loading, in-place signing, creation of the output
 * folder, the zip via BundleZip, a read-back for the digest, and the feed manifest. keygen, sign
 * and pack end by printing the key's fingerprint on stdout.
 */
#include "ReleaseCommands.h"

#include "BundleZip.h"

#include "bundle/BundleManifest.h"
#include "bundle/BundleSignature.h"
#include "bundle/SigningKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>

#include <optional>

namespace tokala::release::ReleaseCommands {

namespace {

using bundle::SigningKey;
using bundle::BundleSignature::Problem;

// Exit statuses: failed for work that went wrong, misused for a wrong command line.
constexpr int failed = 1;
constexpr int misused = 2;
constexpr char packagesPlaceholder[] = "{packages}";

// Returns the status so callers can write return fail(...) in one step; the default is failed.
int fail(const QString &message, int status = failed)
{
    QTextStream(stderr) << "tokala-release: " << message << '\n';
    return status;
}

void printIdentity(const QByteArray &publicKey)
{
    QTextStream(stdout) << SigningKey::fingerprint(publicKey) << '\n';
}

bool hasArguments(const ReleaseOptions &options, qsizetype count)
{
    return options.arguments.size() == count;
}

// Returns nullopt after printing the reason, so callers only need to pass on a failure status.
std::optional<SigningKey> readKey(const QString &path)
{
    if (path.isEmpty()) {
        fail(QStringLiteral("缺少 --key（missing --key KEY.pem）"), misused);
        return std::nullopt;
    }
    QFile file(path);
    // isFile rules out folders and other non-regular paths before the file is opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("读不出私钥 %1（cannot read the key）").arg(path));
        return std::nullopt;
    }
    // Reading one byte past maxPemBytes means an oversized file arrives longer than the limit
    // instead of being cut to a size that looks valid.
    auto key = SigningKey::fromPrivatePem(file.read(SigningKey::maxPemBytes + 1));
    if (!key) {
        fail(QStringLiteral("%1：%2").arg(path, key.error()));
        return std::nullopt;
    }
    return std::move(key).value();
}

// A folder to sign or pack: an existing real folder whose name ends in ".app".
bool isBundleFolder(const QString &folder)
{
    // cleanPath lets "Foo.app/" pass. The size check refuses a name that is only ".app", and a
    // symlink to a folder is refused.
    const QFileInfo info(QDir::cleanPath(folder));
    return info.isDir() && !info.isSymLink() && info.fileName().size() > 4
        && info.fileName().endsWith(QStringLiteral(".app"));
}

bool isVersion(const QString &version)
{
    // Accepts one to ten parts of one to nine digits each: "1.2.10" matches, while "1.", ".5",
    // "v1" and "1.2-beta" do not. The static regex is compiled once.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,9}$"));
    return dotted.match(version).hasMatch();
}

// The base with its trailing slashes dropped, or empty when it is neither https nor the
// stand-in's placeholder.
QString packageBase(QString base)
{
    // Trailing slashes are removed first, so "{packages}/" still counts as the placeholder and the
    // package URL later gets exactly one slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base == QLatin1StringView(packagesPlaceholder))
        return base;
    const QUrl url(base, QUrl::StrictMode);
    // A query or fragment is refused because pack appends "/" and the zip name to this base, which
    // would land inside them.
    if (!base.startsWith(QStringLiteral("https://")) || !url.isValid() || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return {};
    return base;
}

// The zip's SHA-256 and size, read back from disk.
std::optional<std::pair<QByteArray, qint64>> digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole file from the device; a read error gives nullopt rather than a
    // partial digest.
    if (!hash.addData(&file))
        return std::nullopt;
    // The digest is lowercase hex, the form written to manifest.json.
    return std::pair {hash.result().toHex(), file.size()};
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A short write or a failed commit leaves any earlier file at path untouched.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QString> packOptionsProblem(const ReleaseOptions &options)
{
    // Checks run in this order and the first problem wins; --key is left to readKey, and --notes
    // is not checked.
    if (!hasArguments(options, 2))
        return QStringLiteral("用法（usage）：tokala-release pack --key KEY.pem --version V "
                              "--notes TEXT --url-base BASE FOLDER.app OUTDIR");
    if (!isVersion(options.version))
        return QStringLiteral("版本号必须是点分数字，如 1.2.10（--version must be dotted "
                              "numbers）：%1")
            .arg(options.version);
    if (packageBase(options.urlBase).isEmpty())
        return QStringLiteral("--url-base 必须以 https:// 开头或者是 {packages}（must start "
                              "with https:// or be {packages}）：%1")
            .arg(options.urlBase);
    if (!isBundleFolder(options.arguments.at(0)))
        return QStringLiteral("%1 不是以 .app 结尾的文件夹（not a folder ending in .app）")
            .arg(options.arguments.at(0));
    return std::nullopt;
}

int writeFeedManifest(const ReleaseOptions &options, const QString &zipPath, const QString &url)
{
    const auto digest = digestOf(zipPath);
    if (!digest)
        return fail(QStringLiteral("读不回 %1（cannot read the package back）").arg(zipPath));
    // The feed manifest records the package's URL, its SHA-256 and its byte size as read back from
    // disk, so it describes the zip that was actually written.
    const QJsonObject manifest {
        {QStringLiteral("version"), options.version},
        {QStringLiteral("notes"), options.notes},
        {QStringLiteral("url"), url},
        {QStringLiteral("sha256"), QString::fromLatin1(digest->first)},
        {QStringLiteral("size"), digest->second},
    };
    // manifest.json sits next to the zip in OUTDIR and replaces any earlier one.
    const QString path = QDir(options.arguments.at(1)).filePath(QStringLiteral("manifest.json"));
    if (!writeAtomically(path, QJsonDocument(manifest).toJson(QJsonDocument::Indented)))
        return fail(QStringLiteral("无法写入 %1（cannot write）").arg(path));
    return 0;
}

// The program's updater refuses any package holding a symlink, so a release must not hold one.
// Why not, when there is one; listing problems are left to signing, which reports them.
std::optional<QString> firstSymlink(const QString &folder)
{
    const auto manifest = bundle::BundleManifest::fromFolder(folder);
    if (!manifest)
        return std::nullopt;
    // Only the first symlink in manifest order is reported.
    for (const bundle::BundleEntry &entry : manifest->entries()) {
        if (entry.kind == bundle::BundleEntry::Kind::symlink)
            return QStringLiteral("更新包里不能有符号链接，程序的更新会拒绝它（the updater refuses "
                                  "symlinks）：%1")
                .arg(entry.path);
    }
    return std::nullopt;
}

} // namespace

int keygen(const ReleaseOptions &options)
{
    if (!hasArguments(options, 1))
        return fail(QStringLiteral("用法（usage）：tokala-release keygen KEY.pem"), misused);
    const QString path = options.arguments.at(0);
    auto key = SigningKey::generate();
    if (!key)
        return fail(key.error());
    const QByteArray pem = key->privatePem();
    QFile file(path);
    // NewOnly refuses any existing name, a dangling symlink included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("无法新建 %1，已有同名文件？（will not overwrite）：%2")
                        .arg(path, file.errorString()));
    // An empty PEM counts as a write failure. On any failure the new file is removed, so no
    // partial key is left behind.
    if (pem.isEmpty() || file.write(pem) != pem.size() || !file.flush()) {
        file.remove();
        return fail(QStringLiteral("无法写入 %1（cannot write the key）").arg(path));
    }
    printIdentity(key->publicKey());
    return 0;
}

int sign(const ReleaseOptions &options)
{
    if (!hasArguments(options, 1))
        return fail(
            QStringLiteral("用法（usage）：tokala-release sign --key KEY.pem FOLDER.app"), misused);
    // The folder is checked before the key is read, so a wrong folder is reported without opening
    // the key file.
    if (!isBundleFolder(options.arguments.at(0)))
        return fail(QStringLiteral("%1 不是以 .app 结尾的文件夹（not a folder ending in .app）")
                        .arg(options.arguments.at(0)));
    const auto key = readKey(options.key);
    // readKey has already printed the reason.
    if (!key)
        return failed;
    if (auto signedUp = bundle::BundleSignature::sign(options.arguments.at(0), *key); !signedUp)
        return fail(QStringLiteral("签名失败（signing failed）：%1").arg(signedUp.error()));
    printIdentity(key->publicKey());
    return 0;
}

int verify(const ReleaseOptions &options)
{
    if (!hasArguments(options, 1))
        return fail(QStringLiteral("用法（usage）：tokala-release verify FOLDER.app"), misused);
    const QString folder = options.arguments.at(0);
    // verify yields the identity text on success and a Problem value otherwise.
    const auto identity = bundle::BundleSignature::verify(folder);
    if (identity) {
        QTextStream(stdout) << identity.value() << '\n';
        return 0;
    }
    if (identity.error() == Problem::unreadable)
        return fail(QStringLiteral("读不出签名：signature/ 缺失或异常（cannot read the signature: "
                                   "signature/ is missing or malformed）"));
    // On a mismatch, the folder is listed again only to add the listing error, if there is one, to
    // the message. An empty suffix means the listing itself worked.
    const auto manifest = bundle::BundleManifest::fromFolder(folder);
    return fail(QStringLiteral("签名无效（the signature does not match the files）%1")
                    .arg(manifest ? QString() : QStringLiteral("：") + manifest.error()));
}

int identity(const ReleaseOptions &options)
{
    if (!hasArguments(options, 1))
        return fail(QStringLiteral("用法（usage）：tokala-release identity FOLDER.app"), misused);
    const QString identity = bundle::BundleSignature::identity(options.arguments.at(0));
    // An empty identity means the folder carries no readable public key.
    if (identity.isEmpty())
        return fail(QStringLiteral("读不出公钥（no readable public key）"));
    QTextStream(stdout) << identity << '\n';
    return 0;
}

int manifest(const ReleaseOptions &options)
{
    if (!hasArguments(options, 1))
        return fail(QStringLiteral("用法（usage）：tokala-release manifest FOLDER.app"), misused);
    const auto manifest = bundle::BundleManifest::fromFolder(options.arguments.at(0));
    if (!manifest)
        return fail(manifest.error());
    QFile out;
    // The manifest bytes go to stdout unchanged through a QFile wrapped around it; a write failure
    // exits with 1 and no message.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(manifest->text()) < 0)
        return failed;
    return 0;
}

int pack(const ReleaseOptions &options)
{
    if (const auto problem = packOptionsProblem(options))
        return fail(*problem, misused);
    const QString folder = QDir::cleanPath(options.arguments.at(0));
    const QString outdir = options.arguments.at(1);
    // The package name follows the version: --version 1.2.10 gives tokala-1.2.10.zip in OUTDIR.
    const QString zipName = QStringLiteral("tokala-%1.zip").arg(options.version);
    const QString zipPath = QDir(outdir).filePath(zipName);
    // This check comes before signing, so a refused run leaves the folder unchanged.
    if (QFileInfo::exists(zipPath) && !options.force)
        return fail(
            QStringLiteral("%1 已存在，用 --force 覆盖（exists; use --force）").arg(zipPath));
    // Symlinks are also rejected before signing, so a refused folder is never signed.
    if (const auto link = firstSymlink(folder))
        return fail(*link);
    const auto key = readKey(options.key);
    if (!key)
        return failed;
    // Signing happens in place before zipping, so the zip includes the new signature.
    if (auto signedUp = bundle::BundleSignature::sign(folder, *key); !signedUp)
        return fail(QStringLiteral("签名失败（signing failed）：%1").arg(signedUp.error()));
    // mkpath also succeeds when OUTDIR already exists.
    if (!QDir().mkpath(outdir))
        return fail(QStringLiteral("无法创建 %1（cannot create the folder）").arg(outdir));
    if (auto written = BundleZip::write(folder, zipPath); !written)
        return fail(QStringLiteral("打包失败（packing failed）：%1").arg(written.error()));
    // packageBase is applied again to get the trimmed base, either "{packages}" or an https
    // prefix, followed by "/" and the zip name.
    const QString url = packageBase(options.urlBase) + u'/' + zipName;
    if (const int status = writeFeedManifest(options, zipPath, url); status != 0)
        return status;
    printIdentity(key->publicKey());
    return 0;
}

} // namespace tokala::release::ReleaseCommands
