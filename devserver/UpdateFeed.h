#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tokala::devserver {

// The update manifest and the package files it names.
//
// The manifest is a JSON object read from a file on every request, so it can be edited while
// the server runs; in its text, "{packages}" stands for the URL under which this server serves
// the package folder (e.g. "https://127.0.0.1:8443/mp/api/desktop/packages"). Without a file,
// or when the file is not a JSON object, there is no release (`data` null).
class UpdateFeed final
{
public:
    static constexpr qint64 maxPackageBytes = 512LL * 1024 * 1024;

    UpdateFeed(QString manifestFile, QString packagesDir);
    Q_DISABLE_COPY_MOVE(UpdateFeed)

    // The manifest, or null.
    [[nodiscard]] QJsonValue manifest(const QString &packagesUrl) const;
    // A package's bytes, if `name` is a plain file name of a regular file inside the folder.
    [[nodiscard]] std::optional<QByteArray> package(const QString &name) const;

    [[nodiscard]] static bool plainFileName(const QString &name);

private:
    QString m_manifestFile;
    QString m_packagesDir;
};

} // namespace tokala::devserver
