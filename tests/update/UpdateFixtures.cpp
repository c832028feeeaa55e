/*
 * Test helpers for the update tests: building zip packages, making a tiny application folder,
 * fingerprinting folders, and serving fixed HTTPS replies. A package is usually made by
 * makeBundle, then entriesOf turns the folder into ZipEntry items that a test may extend or
 * replace, and writeZip hands them to libarchive. snapshot maps each relative path to a text from
 * describeFile, describeFolder or a link or other line, so two snapshots compare equal only when
 * kinds, modes and bytes all match. RawHttpsServer keeps one prepared reply (404 with an empty
 * body until respond is called), listens on a free local port after start, and sends that reply
 * once per connection.
 */
#include "UpdateFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

namespace tokala::updatetest {
namespace {

// Owning deleters let every early return in writeZip free the writer and the current entry;
// archive_write_free also closes a writer that was left open.
struct ArchiveDeleter final {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryDeleter final {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

// Returns an empty array both for a file that cannot be opened and for an empty file; callers
// cannot tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the open, the full write and the permission change all succeed; the && chain
// stops at the first failure.
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.setPermissions(permissions);
}

} // namespace

// Entries are written in the given order and exactly as given, so names such as "../x" or absolute
// paths reach the archive unchanged.
bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    const std::unique_ptr<archive, ArchiveDeleter> zip(archive_write_new());
    if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK
        || archive_write_open_filename(zip.get(), QFile::encodeName(path).constData())
            != ARCHIVE_OK)
        return false;
    for (const ZipEntry &item : entries) {
        const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), item.name.constData());
        // Only permission bits come from `mode`; the file type is set separately from the kind
        // below.
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.mode));
        switch (item.kind) {
        case ZipEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size goes into the header before any data, so the data written below must match
            // it exactly.
            archive_entry_set_size(entry.get(), item.content.size());
            break;
        case ZipEntry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        // A symlink keeps its target in `content` and gets no data block; only files get data
        // written.
        case ZipEntry::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.content.constData());
            break;
        }
        if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // archive_write_data returns the number of bytes it wrote; anything short of the whole
        // content counts as failure.
        if (item.kind == ZipEntry::Kind::file
            && archive_write_data(
                   zip.get(), item.content.constData(), static_cast<size_t>(item.content.size()))
                != item.content.size())
            return false;
    }
    // The close writes the end of the archive, so a failure here also fails the whole zip.
    return archive_write_close(zip.get()) == ARCHIVE_OK;
}

QList<ZipEntry> entriesOf(const QString &folder, const QByteArray &prefix)
{
    // The top folder entry comes first, with mode 0755, before anything inside it.
    QList<ZipEntry> entries {{prefix + '/', ZipEntry::Kind::folder, {}, 0755}};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
        QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Sorting makes the archive order independent of directory iteration, and puts each folder
    // before its contents, since "a" sorts before "a/b".
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Example: folder ".../release/tokala.app", item ".../release/tokala.app/bin/tokala" and
        // prefix "tokala.app" give "tokala.app/bin/tokala".
        const QByteArray name = prefix + '/' + QDir(folder).relativeFilePath(path).toUtf8();
        struct stat status { };
        ::lstat(QFile::encodeName(path).constData(), &status);
        const int mode = static_cast<int>(status.st_mode & 0777);
        // Links are tested first because QFileInfo::isDir follows links, so a link to a folder
        // would otherwise be stored as a folder. Links are always stored with 0777.
        if (info.isSymLink())
            entries.append({name, ZipEntry::Kind::symlink, info.symLinkTarget().toUtf8(), 0777});
        else if (info.isDir())
            entries.append({name + '/', ZipEntry::Kind::folder, {}, mode});
        else
            entries.append({name, ZipEntry::Kind::file, readAll(path), mode});
    }
    return entries;
}

// mkpath also creates `folder` itself; the two writes then make the script with 0755 and the
// desktop entry with 0644.
bool makeBundle(const QString &folder, const QByteArray &version)
{
    const QDir root(folder);
    if (!QDir().mkpath(root.filePath(QStringLiteral("bin")))
        || !QDir().mkpath(root.filePath(QStringLiteral("share/applications"))))
        return false;
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions plain
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    return writeFile(root.filePath(QStringLiteral("bin/tokala")),
               "#!/bin/sh\necho tokala " + version + "\n", executable)
        && writeFile(root.filePath(QStringLiteral("share/applications/tokala.desktop")),
            "[Desktop Entry]\nType=Application\nName=tokala " + version + "\nExec=tokala\n", plain);
}

QString describeFile(int mode, const QByteArray &content)
{
    // The mode is printed in octal and the bytes percent-encoded, so any content gives an exact,
    // printable text; mode 0644 gives "file 644 " followed by the content.
    return QStringLiteral("file %1 ").arg(mode, 0, 8)
        + QString::fromLatin1(content.toPercentEncoding());
}

QString describeFolder(int mode)
{
    return QStringLiteral("dir %1").arg(mode, 0, 8);
}

FolderSnapshot snapshot(const QString &folder)
{
    FolderSnapshot found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status { };
        // Items that vanish or cannot be stat-ed between listing and lstat are skipped and are
        // absent from the map.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        // 07777 keeps setuid, setgid and sticky bits too, so a change to any of them shows in the
        // snapshot.
        const int mode = static_cast<int>(status.st_mode & 07777);
        QString description;
        if (S_ISREG(status.st_mode))
            description = describeFile(mode, readAll(path));
        else if (S_ISDIR(status.st_mode))
            description = describeFolder(mode);
        else if (S_ISLNK(status.st_mode))
            description = QStringLiteral("link ") + QFileInfo(path).symLinkTarget();
        else
            description = QStringLiteral("other %1").arg(status.st_mode, 0, 8);
        found.insert(QDir(folder).relativeFilePath(path), description);
    }
    return found;
}

QString sha256Hex(const QByteArray &bytes)
{
    // toHex yields lower-case digits, so the result is the lower-case form of the digest.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString testCertificateFile()
{
    // UPDATE_TEST_DATA is a string literal joined to the file name at compile time.
    return QStringLiteral(UPDATE_TEST_DATA "/localhost-cert.pem");
}

QString testKeyFile()
{
    return QStringLiteral(UPDATE_TEST_DATA "/localhost-key.pem");
}

RawHttpsServer::RawHttpsServer(QObject *parent)
    : QObject(parent)
{
    // Starts from the default configuration, so only the local chain and key change.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        QSslCertificate::fromPath(testCertificateFile(), QSsl::Pem));
    QFile key(testKeyFile());
    // The key is read as an EC key in PEM; when the file cannot be opened no private key is set.
    if (key.open(QIODevice::ReadOnly))
        configuration.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    m_server.setSslConfiguration(configuration);
    // QSslServer queues a connection only after its handshake; the loop drains every queued one on
    // each signal.
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto *secure = qobject_cast<QSslSocket *>(socket);
            // Reparenting to the server means any socket still open is deleted along with it.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, secure] { answer(secure); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // A request made before any respond call gets a 404 with an empty body.
    respond(404, {});
}

bool RawHttpsServer::start()
{
    // Port 0 lets the system choose a free port; url reads the chosen one back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString RawHttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()) + path;
}

void RawHttpsServer::respond(int status, QByteArray body, bool announceLength)
{
    // The reason phrase is always "Status", whatever the code, and Connection: close tells the
    // client not to reuse the link.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n"
        + "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (announceLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Example: respond(404, {}) stores the head with "Content-Length: 0", the blank line and no
    // body.
    m_response = head + "\r\n" + body;
}

void RawHttpsServer::answer(QSslSocket *socket)
{
    // The request itself does not matter; one answer per connection.
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // The "answered" flag keeps later data on the same socket from producing a second reply or a
    // second count.
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    ++m_requests;
    socket->write(m_response);
    // disconnectFromHost first sends what was written, so a client without Content-Length sees the
    // body end at the close.
    socket->disconnectFromHost();
}

} // namespace tokala::updatetest
