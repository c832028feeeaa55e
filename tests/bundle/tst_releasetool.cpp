// The release tool, run as a program: the key it makes, the package and feed manifest it packs,
// and the package read back with libarchive and unpacked as the program's updater does.
#include "BundleFixture.h"

#include "bundle/BundleManifest.h"
#include "bundle/BundleSignature.h"
#include "bundle/SigningKey.h"
#include "proof/PackageUnpacker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <sys/stat.h>

using namespace tokala;
using namespace tokala::bundle;
using namespace tokala::test;

namespace {

struct Run final {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(RELEASE_TOOL), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One entry of a zip as libarchive reads it.
struct ZipItem final {
    QString path;
    int type = 0; // AE_IFREG, AE_IFDIR, AE_IFLNK
    int perm = 0;
    QString linkTarget;

    friend bool operator==(const ZipItem &, const ZipItem &) = default;
};

struct ReaderDeleter final {
    void operator()(archive *reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

Reader openZip(const QString &path)
{
    Reader reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 16384)
        != ARCHIVE_OK)
        return {};
    return reader;
}

QList<ZipItem> listZip(const QString &path)
{
    const Reader reader = openZip(path);
    QList<ZipItem> items;
    archive_entry *entry = nullptr;
    while (reader && archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const char *target = archive_entry_symlink_utf8(entry);
        items.append({QString::fromUtf8(archive_entry_pathname_utf8(entry)),
            int(archive_entry_filetype(entry)), int(archive_entry_perm(entry)),
            target != nullptr ? QString::fromUtf8(target) : QString()});
    }
    return items;
}

int modeOf(const QString &path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

} // namespace

class TestReleaseTool final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_key;
    QString m_identity;

    // A fresh application folder named tokala.app and an output folder below a new temporary one.
    struct Release final {
        std::unique_ptr<QTemporaryDir> root = std::make_unique<QTemporaryDir>();
        QString app = root->filePath(QStringLiteral("tokala.app"));
        QString out = root->filePath(QStringLiteral("out"));
    };

    static Release newRelease()
    {
        Release release;
        // The updater refuses links in a package, so a release holds none.
        QList<FixtureItem> items = sampleBundle();
        items.removeIf(
            [](const FixtureItem &item) { return item.kind == FixtureItem::Kind::symlink; });
        if (!QDir().mkdir(release.app) || !makeTree(release.app, items))
            qFatal("cannot build the fixture folder");
        return release;
    }

    [[nodiscard]] QStringList packArguments(const Release &release, const QString &base) const
    {
        return {QStringLiteral("pack"), QStringLiteral("--key"), m_key, QStringLiteral("--version"),
            QStringLiteral("1.2.10"), QStringLiteral("--notes"), QStringLiteral("修复了提醒声音"),
            QStringLiteral("--url-base"), base, release.app, release.out};
    }

    [[nodiscard]] QString packed(const Release &release) const
    {
        return QDir(release.out).filePath(QStringLiteral("tokala-1.2.10.zip"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_key = m_work.filePath(QStringLiteral("release-key.pem"));
        const Run keygen = runTool({QStringLiteral("keygen"), m_key});
        QCOMPARE(keygen.exitCode, 0);
        m_identity = QString::fromLatin1(keygen.out.trimmed());
    }

    void keygenWritesAPrivateKeyOnce()
    {
        QCOMPARE(modeOf(m_key), 0600);
        const QByteArray pem = readAll(m_key);
        const auto key = SigningKey::fromPrivatePem(pem);
        QVERIFY2(key.hasValue(), errorText(key).constData());
        QCOMPARE(m_identity, SigningKey::fingerprint(key->publicKey()));

        const Run again = runTool({QStringLiteral("keygen"), m_key});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(!again.err.isEmpty());
        QVERIFY(again.out.isEmpty());
        QCOMPARE(readAll(m_key), pem);
    }

    void packWritesPackageAndManifest_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << QStringLiteral("https://dl.example.com/tokala")
                               << QStringLiteral("https://dl.example.com/tokala/tokala-1.2.10.zip");
        QTest::newRow("trailing slash")
            << QStringLiteral("https://dl.example.com/")
            << QStringLiteral("https://dl.example.com/tokala-1.2.10.zip");
        QTest::newRow("stand-in placeholder")
            << QStringLiteral("{packages}") << QStringLiteral("{packages}/tokala-1.2.10.zip");
    }

    void packWritesPackageAndManifest()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        const Release release = newRelease();
        const Run pack = runTool(packArguments(release, base));
        QVERIFY2(pack.exitCode == 0, pack.err.constData());
        QCOMPARE(QString::fromLatin1(pack.out.trimmed()), m_identity);

        const QByteArray zip = readAll(packed(release));
        QVERIFY(zip.startsWith("PK\x03\x04"));
        const QJsonObject manifest = QJsonDocument::fromJson(
            readAll(QDir(release.out).filePath(QStringLiteral("manifest.json"))))
                                         .object();
        QCOMPARE(manifest.size(), 5);
        QCOMPARE(manifest.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.10"));
        QCOMPARE(
            manifest.value(QStringLiteral("notes")).toString(), QStringLiteral("修复了提醒声音"));
        QCOMPARE(manifest.value(QStringLiteral("url")).toString(), url);
        QCOMPARE(manifest.value(QStringLiteral("sha256")).toString(),
            QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(manifest.value(QStringLiteral("size")).toInteger(), zip.size());
        // The folder was signed in place.
        QCOMPARE(BundleSignature::identity(release.app), m_identity);
    }

    void packRefuses_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::newRow("http base")
            << QStringLiteral("--url-base") << QStringLiteral("http://dl.example.com");
        QTest::newRow("base without host")
            << QStringLiteral("--url-base") << QStringLiteral("https://");
        QTest::newRow("other placeholder")
            << QStringLiteral("--url-base") << QStringLiteral("{package}");
        QTest::newRow("version with letters")
            << QStringLiteral("--version") << QStringLiteral("1.2a");
        QTest::newRow("version with v") << QStringLiteral("--version") << QStringLiteral("v1.2");
        QTest::newRow("version empty") << QStringLiteral("--version") << QString();
        QTest::newRow("key missing")
            << QStringLiteral("--key") << QStringLiteral("/nonexistent/key.pem");
        QTest::newRow("key not a key") << QStringLiteral("--key") << QStringLiteral(RELEASE_TOOL);
    }

    void packRefuses()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        const Release release = newRelease();
        QStringList arguments = packArguments(release, QStringLiteral("https://dl.example.com"));
        arguments[arguments.indexOf(option) + 1] = value;
        const Run pack = runTool(arguments);
        QVERIFY(pack.exitCode > 0);
        QVERIFY(!pack.err.isEmpty());
        QVERIFY(!QFile::exists(release.out));
        QVERIFY(!QFile::exists(release.app + QStringLiteral("/signature")));
    }

    void packRefusesAFolderNotEndingInApp()
    {
        const Release release = newRelease();
        const QString renamed = release.root->filePath(QStringLiteral("tokala"));
        QVERIFY(QDir().rename(release.app, renamed));
        QStringList arguments = packArguments(release, QStringLiteral("https://dl.example.com"));
        arguments[arguments.indexOf(release.app)] = renamed;
        QVERIFY(runTool(arguments).exitCode > 0);
        QVERIFY(!QFile::exists(release.out));
    }

    void packRefusesASymlink()
    {
        const Release release = newRelease();
        QVERIFY(makeTree(release.app, {linkItem("share/icons/tokala-link.svg", "tokala.svg")}));
        const Run pack = runTool(packArguments(release, QStringLiteral("https://dl.example.com")));
        QVERIFY(pack.exitCode > 0);
        QVERIFY(pack.err.contains("share/icons/tokala-link.svg"));
        QVERIFY(!QFile::exists(release.out));
        QVERIFY(!QFile::exists(release.app + QStringLiteral("/signature")));
    }

    void packReplacesAPackageOnlyWithForce()
    {
        const Release release = newRelease();
        QVERIFY(QDir().mkpath(release.out));
        QFile old(packed(release));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const QStringList arguments
            = packArguments(release, QStringLiteral("https://dl.example.com"));
        QVERIFY(runTool(arguments).exitCode > 0);
        QCOMPARE(readAll(packed(release)), QByteArray("old"));

        QCOMPARE(runTool(arguments + QStringList {QStringLiteral("--force")}).exitCode, 0);
        const QByteArray first = readAll(packed(release));
        QVERIFY(first.startsWith("PK"));
        QCOMPARE(runTool(arguments + QStringList {QStringLiteral("--force")}).exitCode, 0);
        QCOMPARE(readAll(packed(release)), first); // the same folder packs to the same bytes
    }

    void packageListing()
    {
        const Release release = newRelease();
        QCOMPARE(runTool(packArguments(release, QStringLiteral("{packages}"))).exitCode, 0);
        const QList<ZipItem> expected {
            {QStringLiteral("tokala.app/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/bin/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/share/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/share/applications/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/share/doc/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/share/empty/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/share/icons/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/signature/"), AE_IFDIR, 0755, {}},
            {QStringLiteral("tokala.app/bin/tokala"), AE_IFREG, 0755, {}},
            {QStringLiteral("tokala.app/share/applications/tokala.desktop"), AE_IFREG, 0644, {}},
            {QStringLiteral("tokala.app/share/doc/说明 1.txt"), AE_IFREG, 0600, {}},
            {QStringLiteral("tokala.app/share/icons/tokala.svg"), AE_IFREG, 0644, {}},
            {QStringLiteral("tokala.app/signature/manifest.sig"), AE_IFREG, 0644, {}},
            {QStringLiteral("tokala.app/signature/public-key"), AE_IFREG, 0644, {}},
        };
        QCOMPARE(listZip(packed(release)), expected);
    }

    void unpackedPackageVerifies()
    {
        const Release release = newRelease();
        QCOMPARE(runTool(packArguments(release, QStringLiteral("{packages}"))).exitCode, 0);
        // Unpacked as the program's updater unpacks it.
        QTemporaryDir unpacked;
        const QString destination = unpacked.filePath(QStringLiteral("x"));
        const auto done = proof::PackageUnpacker::unpack(packed(release), destination);
        QVERIFY2(done.hasValue(), qPrintable(done.error()));
        const QString app = proof::PackageUnpacker::findBundle(destination);
        QCOMPARE(app, destination + QStringLiteral("/tokala.app"));
        QCOMPARE(modeOf(app + QStringLiteral("/bin/tokala")), 0755);
        const auto verified = BundleSignature::verify(app);
        QVERIFY(verified.hasValue());
        QCOMPARE(verified.value(), m_identity);

        const Run verify = runTool({QStringLiteral("verify"), app});
        QCOMPARE(verify.exitCode, 0);
        QCOMPARE(QString::fromLatin1(verify.out.trimmed()), m_identity);
        QVERIFY(
            ::chmod(QFile::encodeName(app + QStringLiteral("/share/icons/tokala.svg")), 0755) == 0);
        const Run tampered = runTool({QStringLiteral("verify"), app});
        QCOMPARE(tampered.exitCode, 1);
        QVERIFY(tampered.out.isEmpty());
        QVERIFY2(tampered.err.contains("签名无效"), tampered.err.constData());
        const Run identity = runTool({QStringLiteral("identity"), app});
        QCOMPARE(identity.exitCode, 0);
        QCOMPARE(QString::fromLatin1(identity.out.trimmed()), m_identity);
    }

    void signAndVerifyCommands()
    {
        const Release release = newRelease();
        const Run unsignedVerify = runTool({QStringLiteral("verify"), release.app});
        QCOMPARE(unsignedVerify.exitCode, 1);
        QVERIFY2(unsignedVerify.err.contains("读不出签名"), unsignedVerify.err.constData());
        QCOMPARE(runTool({QStringLiteral("identity"), release.app}).exitCode, 1);

        const Run sign
            = runTool({QStringLiteral("sign"), QStringLiteral("--key"), m_key, release.app});
        QCOMPARE(sign.exitCode, 0);
        QCOMPARE(QString::fromLatin1(sign.out.trimmed()), m_identity);
        QCOMPARE(BundleSignature::verify(release.app).value(), m_identity);

        const Run manifest = runTool({QStringLiteral("manifest"), release.app});
        QCOMPARE(manifest.exitCode, 0);
        QCOMPARE(manifest.out, BundleManifest::fromFolder(release.app)->text());
        QVERIFY(manifest.out.contains("\nfile 0755 "));
    }

    void unknownCommandIsAUsageError()
    {
        const Run run = runTool({QStringLiteral("publish")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReleaseTool)
#include "tst_releasetool.moc"
