/*
 * Reads and writes the offline copy file. load goes through readCopy, JSON parsing, the version
 * check, the account check and the snapshot decoder in that order. Each refusal logs and yields
 * nothing. save builds the {version, account, data} envelope with encode and hands the bytes to
 * write. write stores them through SafeFile, or removes the existing file when the bytes exceed
 * sizeLimit. accountOf ties a file to one login through a digest of its token.
 */
#include "store/OfflineCache.h"

#include "platform/SafeFile.h"
#include "platform/XdgHome.h"
#include "util/Logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tokala {
namespace {

const QString versionKey = QStringLiteral("version");
const QString accountKey = QStringLiteral("account");
const QString dataKey = QStringLiteral("data");

QString readProblemText(SafeFile::ReadProblem problem)
{
    switch (problem) {
    case SafeFile::ReadProblem::missing:
        return QStringLiteral("不存在");
    case SafeFile::ReadProblem::notRegular:
        return QStringLiteral("不是普通文件");
    case SafeFile::ReadProblem::tooLarge:
        return QStringLiteral("太大");
    case SafeFile::ReadProblem::unreadable:
        return QStringLiteral("读不出来");
    }
    Q_UNREACHABLE();
}

void ignored(const QString &why, const QString &path)
{
    qCWarning(lcStore).noquote() << QStringLiteral("离线副本%1，已忽略：%2").arg(why, path);
}

// The file's bytes; nothing when there is no file, or (logged) when it must not be read. A link is
// refused even when it points at a regular file: the copy is only ever written as one.
std::optional<QByteArray> readCopy(const QString &path)
{
    // Checked before SafeFile::read and reported as notRegular, so a link is refused whatever it
    // points at.
    if (QFileInfo(path).isSymLink()) {
        ignored(readProblemText(SafeFile::ReadProblem::notRegular), path);
        return std::nullopt;
    }
    Expected<QByteArray, SafeFile::ReadProblem> content
        = SafeFile::read(path, OfflineCache::sizeLimit);
    if (content)
        return std::move(content).value();
    // A missing file is the ordinary case before the first save, so it returns nothing without a
    // warning; every other read problem is logged.
    if (content.error() != SafeFile::ReadProblem::missing)
        ignored(readProblemText(content.error()), path);
    return std::nullopt;
}

} // namespace

OfflineCache::OfflineCache(QString path)
    : m_path(std::move(path))
{ }

QString OfflineCache::defaultPath()
{
    // The file is tokala/offline.json under the cache home that xdgHome resolves.
    return xdgHome("XDG_CACHE_HOME", QStringLiteral("/.cache"))
        + QStringLiteral("/tokala/offline.json");
}

QString OfflineCache::accountOf(const QString &token)
{
    // Salted with the purpose, so that the digest matches no other use of the token.
    const QByteArray input = QByteArrayLiteral("tokala offline copy\n") + token.toUtf8();
    // SHA-256 gives 32 bytes, so the account string is always 64 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

std::optional<OfflineSnapshot> OfflineCache::load(const QString &token) const
{
    const std::optional<QByteArray> content = readCopy(m_path);
    if (!content)
        return std::nullopt;
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(*content, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        ignored(QStringLiteral("不是 JSON 对象"), m_path);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // Any version value that does not read as `version` rejects the whole file before its data is
    // looked at.
    if (json::asInteger(root.value(versionKey)) != version) {
        ignored(QStringLiteral("版本不符"), m_path);
        return std::nullopt;
    }
    // A copy from another login is logged at info level, not as a warning, and is left in place
    // until the next save replaces it.
    if (root.value(accountKey).toString() != accountOf(token)) {
        qCInfo(lcStore).noquote() << QStringLiteral("离线副本属于另一次登录，已忽略：") + m_path;
        return std::nullopt;
    }
    json::Decoded<OfflineSnapshot> snapshot = OfflineSnapshot::fromJson(root.value(dataKey));
    if (!snapshot) {
        ignored(QStringLiteral("读不懂（%1）").arg(snapshot.error().description()), m_path);
        return std::nullopt;
    }
    return std::move(snapshot).value();
}

void OfflineCache::save(const OfflineSnapshot &snapshot, const QString &token) const
{
    write(encode(snapshot, token));
}

QByteArray OfflineCache::encode(const OfflineSnapshot &snapshot, const QString &token)
{
    const QJsonObject root {
        {versionKey, version},
        {accountKey, accountOf(token)},
        {dataKey, snapshot.toJson()},
    };
    // Compact output keeps the file smaller against sizeLimit.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool OfflineCache::write(const QByteArray &bytes) const
{
    // Exactly sizeLimit bytes (16 777 216) is still written; one byte more removes the file and
    // returns false.
    if (bytes.size() > sizeLimit) {
        // An older copy would show data that this refresh replaced.
        remove();
        qCWarning(lcStore).noquote() << QStringLiteral("离线副本太大，未保存：") + m_path;
        return false;
    }
    const SafeFile::WriteOutcome outcome = SafeFile::write(m_path, bytes);
    // A non-empty movedAside names where SafeFile put whatever occupied the path. This is logged
    // whether or not the write then succeeded, and only `written` decides the result.
    if (!outcome.movedAside.isEmpty()) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("离线副本的位置上不是普通文件，已挪到 ") + outcome.movedAside;
    }
    if (!outcome.written)
        qCWarning(lcStore).noquote() << QStringLiteral("离线副本写不进去：") + m_path;
    return outcome.written;
}

void OfflineCache::remove() const
{
    // QFile::remove unlinks a symbolic link itself, never its target.
    if (QFile::exists(m_path) || QFileInfo(m_path).isSymLink())
        QFile::remove(m_path);
}

} // namespace tokala
