#pragma once

#include "bundle/SigningKey.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>

#include <functional>

namespace tokala::updatetest {

// One entry of a zip made for a test, written as it stands (no checks: tests make bad ones).
struct ZipEntry final {
    enum class Kind { file, folder, symlink };
    QByteArray name;
    Kind kind = Kind::file;
    QByteArray content; // a file's bytes, or a symlink's target
    int mode = 0644;
};

// Writes a zip of `entries` to `path`; false on failure.
[[nodiscard]] bool writeZip(const QString &path, const QList<ZipEntry> &entries);
// The entries of a zip of every item of `folder`, named "<prefix>/<relative path>".
[[nodiscard]] QList<ZipEntry> entriesOf(const QString &folder, const QByteArray &prefix);

// A small application folder: bin/tokala (0755, a line naming `version`) and a desktop entry.
[[nodiscard]] bool makeBundle(const QString &folder, const QByteArray &version);
// Every item below `folder`, links not followed, by relative path: its kind, permission bits and
// content (exact bytes, percent-encoded) or link target. Two snapshots are equal only when the
// folders hold the same bytes.
using FolderSnapshot = QMap<QString, QString>;
[[nodiscard]] FolderSnapshot snapshot(const QString &folder);
// How a snapshot describes a file and a folder.
[[nodiscard]] QString describeFile(int mode, const QByteArray &content);
[[nodiscard]] QString describeFolder(int mode);

[[nodiscard]] QString sha256Hex(const QByteArray &bytes);

// The certificate (its own authority) and key the HTTPS servers of the tests use, for 127.0.0.1.
[[nodiscard]] QString testCertificateFile();
[[nodiscard]] QString testKeyFile();

// An HTTPS server on 127.0.0.1 that answers every request with exactly the bytes a test gives
// (status line, headers, body), then closes the connection.
class RawHttpsServer final : public QObject
{
    Q_OBJECT

public:
    explicit RawHttpsServer(QObject *parent = nullptr);

    [[nodiscard]] bool start();
    // "https://127.0.0.1:<port>" + path.
    [[nodiscard]] QString url(const QString &path) const;
    // Answers with `status`, the body, and a Content-Length header unless `announceLength` is
    // false (the end of the body is then the end of the connection).
    void respond(int status, QByteArray body, bool announceLength = true);
    [[nodiscard]] int requestCount() const { return m_requests; }

private:
    void answer(QSslSocket *socket);

    QSslServer m_server;
    QByteArray m_response;
    int m_requests = 0;
};

} // namespace tokala::updatetest
