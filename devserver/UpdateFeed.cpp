/*
 * Serves the update manifest and package files from the configured file and folder, reading the
 * disk on each call with nothing cached. An empty manifest path or folder path turns the matching
 * call off.
 */
#include "UpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace tokala::devserver {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "tokala.devserver.update")

constexpr qint64 maxManifestBytes = 1024 * 1024;

} // namespace

UpdateFeed::UpdateFeed(QString manifestFile, QString packagesDir)
    : m_manifestFile(std::move(manifestFile))
    , m_packagesDir(std::move(packagesDir))
{ }

QJsonValue UpdateFeed::manifest(const QString &packagesUrl) const
{
    if (m_manifestFile.isEmpty())
        return QJsonValue::Null;
    QFile file(m_manifestFile);
    // Files over 1 MiB are treated as unreadable.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxManifestBytes) {
        qCWarning(lcUpdate, "cannot read the manifest %s", qPrintable(m_manifestFile));
        return QJsonValue::Null;
    }
    QString text = QString::fromUtf8(file.readAll());
    // The placeholder is replaced in the raw text before parsing, so it can sit inside any JSON
    // string. Parse errors and top-level arrays both give null.
    text.replace(QStringLiteral("{packages}"), packagesUrl);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!document.isObject()) {
        qCWarning(lcUpdate, "the manifest %s is not a JSON object", qPrintable(m_manifestFile));
        return QJsonValue::Null;
    }
    return document.object();
}

bool UpdateFeed::plainFileName(const QString &name)
{
    // The first character must be a letter, digit or underscore, with at most 200 characters in
    // all and no slash. "app-1.2.zip" passes, ".env" and "a/b" fail, and the extra check refuses
    // "a..b".
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.+-]{0,199}$"));
    return shape.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

std::optional<QByteArray> UpdateFeed::package(const QString &name) const
{
    if (m_packagesDir.isEmpty() || !plainFileName(name))
        return std::nullopt;
    const QString root = QFileInfo(m_packagesDir).canonicalFilePath();
    const QFileInfo info(QDir(m_packagesDir).filePath(name));
    // canonicalFilePath is empty for a path that does not exist, which refuses missing files. The
    // trailing slash added to the root stops a sibling folder whose name starts like the root from
    // matching.
    const QString real = info.canonicalFilePath();
    // Also refuses symbolic links that lead out of the folder.
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Directories are refused, and the size cap is checked before the whole file is read into
    // memory.
    if (!QFileInfo(real).isFile() || QFileInfo(real).size() > maxPackageBytes)
        return std::nullopt;
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace tokala::devserver
