// The install of an update package over HTTPS on 127.0.0.1: the whole way to a swapped folder,
// and every package it must refuse with the running folder left byte for byte as it was.
#include "AwaitTask.h"
#include "LogCapture.h"
#include "UpdateFixtures.h"

#include "bundle/BundleSignature.h"
#include "service/CertificateTrust.h"
#include "update/PackageInstaller.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::update;
using namespace tokala::updatetest;
namespace BundleSignature = tokala::bundle::BundleSignature;
using tokala::bundle::SigningKey;

namespace {

// How a test's package differs from a good one.
enum class Package {
    good,
    httpUrl,
    upperCaseScheme,
    // The manifest keeps the digest of the original zip while the served bytes have one bit
    // flipped.
    digestOffByOne,
    upperCaseDigest,
    partialContent,
    notModified,
    notFound,
    // 4096 bytes are served after the zip while the manifest size stays the zip's size.
    longerThanSize,
    longerThanSizeUnannounced,
    // No Content-Length header: the end of the body is the end of the connection.
    unannouncedLength,
    // The trailing underscore is needed because "unsigned" is a C++ keyword.
    unsigned_,
    otherKey,
    fileChangedAfterSigning,
    fileAddedAfterSigning,
    modeChangedAfterSigning,
    dotDotEntry,
    absolutePath,
    symlinkOut,
    noBundle,
    bundleOneFolderDown,
    twoBundles,
    truncated,
    notAZip,
    // The signature folder is removed from the installed copy, not from the package.
    runningUnsigned,
};

// Unlike the fixture's writer, this one leaves permissions as the file gets them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether a log line starts with `start`.
bool logged(const test::LogCapture &log, const QString &start)
{
    // True as soon as any captured line begins with `start`.
    const QStringList lines = log.lines();
    return std::any_of(lines.begin(), lines.end(),
        [&start](const QString &line) { return line.startsWith(start); });
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPackageInstaller final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void install_data();
    void install();
    void progressStepsAboveTwoPercent();
    void certificateFileFromTheEnvironment();

private:
    // The release (version 2) as this case's package, in bytes; false when the fixture failed.
    [[nodiscard]] bool makePackage(Package kind, QByteArray &zip);
    [[nodiscard]] UpdateStage runInstall(const UpdateManifest &manifest);

    // Re-emplaced in init, so each row gets a fresh folder and the previous one is deleted.
    std::optional<QTemporaryDir> m_folder;
    std::optional<SigningKey> m_key;
    std::optional<SigningKey> m_otherKey;
    QString m_installed; // the running folder, version 1
    QList<UpdateStage> m_stages; // what the installer reported on the way
};

void TestPackageInstaller::initTestCase()
{
    // The test certificate is trusted once for the whole run, and the file must yield exactly one
    // certificate.
    QCOMPARE(CertificateTrust::trustCertificatesFrom(testCertificateFile()), 1);
    Expected<SigningKey, QString> key = SigningKey::generate();
    Expected<SigningKey, QString> other = SigningKey::generate();
    QVERIFY(key && other);
    // Two keys made once: m_key signs the installed copy and good packages, m_otherKey the
    // otherKey package.
    m_key.emplace(std::move(key).value());
    m_otherKey.emplace(std::move(other).value());
}

void TestPackageInstaller::init()
{
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    // The running version 1 sits under lib, signed with m_key, so install rows have a signed copy
    // to check identity against.
    m_installed = m_folder->filePath(QStringLiteral("lib/tokala.app"));
    QVERIFY(makeBundle(m_installed, "1"));
    QVERIFY(BundleSignature::sign(m_installed, *m_key));
    m_stages.clear();
}

bool TestPackageInstaller::makePackage(Package kind, QByteArray &zip)
{
    const QString release = m_folder->filePath(QStringLiteral("release/tokala.app"));
    if (!makeBundle(release, "2"))
        return false;
    // Tampering below happens after signing, so the signature describes the bundle as it was
    // before the change.
    if (kind != Package::unsigned_
        && !BundleSignature::sign(release, kind == Package::otherKey ? *m_otherKey : *m_key))
        return false;
    const QString binary = release + QStringLiteral("/bin/tokala");
    if (kind == Package::fileChangedAfterSigning && !writeFile(binary, "#!/bin/sh\necho evil\n"))
        return false;
    if (kind == Package::fileAddedAfterSigning
        && !writeFile(release + QStringLiteral("/bin/helper"), "extra"))
        return false;
    if (kind == Package::modeChangedAfterSigning
        && !QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (kind == Package::runningUnsigned
        && !QDir(m_installed + QStringLiteral("/signature")).removeRecursively())
        return false;

    // Names start with "tokala.app", so a good zip holds one top-level bundle folder.
    QList<ZipEntry> entries = entriesOf(release, "tokala.app");
    switch (kind) {
    case Package::dotDotEntry:
        // Appended entries keep the default mode 0644.
        entries.append({"tokala.app/../../../evil", ZipEntry::Kind::file, "x"});
        break;
    case Package::absolutePath:
        entries.append(
            {m_folder->filePath(QStringLiteral("evil")).toUtf8(), ZipEntry::Kind::file, "x"});
        break;
    case Package::symlinkOut:
        // The target climbs five levels, past the bundle and out of any folder it is unpacked
        // into.
        entries.append({"tokala.app/share/out", ZipEntry::Kind::symlink, "../../../../.."});
        break;
    case Package::noBundle:
        // The same files, but under a top-level name without the .app ending.
        entries = entriesOf(release, "tokala");
        break;
    case Package::bundleOneFolderDown:
        entries = entriesOf(release, "pkg/tokala.app");
        break;
    case Package::twoBundles:
        // A second bundle beside the first, both at the top of the zip.
        entries += entriesOf(release, "other.app");
        break;
    default:
        break;
    }
    const QString path = m_folder->filePath(QStringLiteral("package.zip"));
    if (!writeZip(path, entries))
        return false;
    zip = readFile(path);
    // Keeping the first half drops the end of the zip, where its central directory lies.
    if (kind == Package::truncated)
        zip.truncate(zip.size() / 2);
    if (kind == Package::notAZip)
        zip = "this is not a zip archive";
    // An empty zip also counts as a failed fixture.
    return !zip.isEmpty();
}

UpdateStage TestPackageInstaller::runInstall(const UpdateManifest &manifest)
{
    // awaitTask waits for the install to finish; the callback records each stage in order for the
    // checks.
    return test::awaitTask(PackageInstaller::install(
        manifest, m_installed, [this](const UpdateStage &stage) { m_stages.append(stage); }));
}

void TestPackageInstaller::install_data()
{
    QTest::addColumn<Package>("kind");
    QTest::addColumn<QString>("stage"); // empty: ready
    // Whether the server must see a request; rows refused on their URL must not reach it.
    QTest::addColumn<bool>("downloads");

    // Failure rows expect this prefix before the message; install strips it again to match the log
    // line.
    const QString failed = UpdateTexts::failedPrefix;
    QTest::newRow("a good package") << Package::good << QString() << true;
    QTest::newRow("upper-case digest in the manifest")
        << Package::upperCaseDigest << QString() << true;
    QTest::newRow("no length announced") << Package::unannouncedLength << QString() << true;
    QTest::newRow("http") << Package::httpUrl << UpdateTexts::notHttps << false;
    // The scheme must be exactly "https:", so capitals are refused like plain http.
    QTest::newRow("HTTPS: in capitals")
        << Package::upperCaseScheme << UpdateTexts::notHttps << false;
    QTest::newRow("digest off by one byte")
        << Package::digestOffByOne << UpdateTexts::digestMismatch << true;
    QTest::newRow("206") << Package::partialContent << failed + QStringLiteral("下载失败（206）")
                         << true;
    QTest::newRow("304") << Package::notModified << failed + QStringLiteral("下载失败（304）")
                         << true;
    QTest::newRow("404") << Package::notFound << failed + QStringLiteral("下载失败（404）") << true;
    QTest::newRow("longer than its size")
        << Package::longerThanSize << failed + UpdateTexts::tooLarge << true;
    QTest::newRow("longer than its size, no length announced")
        << Package::longerThanSizeUnannounced << failed + UpdateTexts::tooLarge << true;
    QTest::newRow("unsigned bundle")
        << Package::unsigned_ << failed + UpdateTexts::signatureUnreadable << true;
    QTest::newRow("signed by another key")
        << Package::otherKey << failed + UpdateTexts::otherDeveloper << true;
    QTest::newRow("a file changed after signing")
        << Package::fileChangedAfterSigning << failed + UpdateTexts::signatureInvalid << true;
    QTest::newRow("a file added after signing")
        << Package::fileAddedAfterSigning << failed + UpdateTexts::signatureInvalid << true;
    QTest::newRow("a mode changed after signing")
        << Package::modeChangedAfterSigning << failed + UpdateTexts::signatureInvalid << true;
    QTest::newRow("../ entry") << Package::dotDotEntry << failed + UpdateTexts::unpackFailed
                               << true;
    QTest::newRow("absolute path")
        << Package::absolutePath << failed + UpdateTexts::unpackFailed << true;
    QTest::newRow("symlink pointing out")
        << Package::symlinkOut << failed + UpdateTexts::unpackFailed << true;
    QTest::newRow("no bundle") << Package::noBundle << failed + UpdateTexts::noBundle << true;
    QTest::newRow("bundle one folder down")
        << Package::bundleOneFolderDown << failed + UpdateTexts::noBundle << true;
    QTest::newRow("two bundles") << Package::twoBundles << failed + UpdateTexts::noBundle << true;
    QTest::newRow("truncated zip")
        << Package::truncated << failed + UpdateTexts::unpackFailed << true;
    QTest::newRow("not a zip") << Package::notAZip << failed + UpdateTexts::unpackFailed << true;
    QTest::newRow("running copy unsigned")
        << Package::runningUnsigned << failed + UpdateTexts::identityMissing << true;
}

void TestPackageInstaller::install()
{
    QFETCH(Package, kind);
    QFETCH(QString, stage);
    QFETCH(bool, downloads);

    QByteArray zip;
    QVERIFY(makePackage(kind, zip));
    RawHttpsServer server;
    QVERIFY(server.start());
    QByteArray body = zip;
    // The extra bytes go only into the body; size and digest still come from zip.
    if (kind == Package::longerThanSize || kind == Package::longerThanSizeUnannounced)
        body += QByteArray(4096, 'x');
    const int status = kind == Package::partialContent ? 206
        : kind == Package::notModified                 ? 304
        : kind == Package::notFound                    ? 404
                                                       : 200;
    // Content-Length is sent except in the two unannounced rows.
    server.respond(status, body,
        kind != Package::unannouncedLength && kind != Package::longerThanSizeUnannounced);

    UpdateManifest manifest {.version = QStringLiteral("2"),
        .notes = {},
        .url = server.url(QStringLiteral("/tokala-2.zip")),
        .sha256 = sha256Hex(zip),
        .size = zip.size(),
        .minOs = {}};
    if (kind == Package::httpUrl)
        manifest.url.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    if (kind == Package::upperCaseScheme)
        manifest.url.replace(QStringLiteral("https:"), QStringLiteral("HTTPS:"));
    if (kind == Package::upperCaseDigest)
        manifest.sha256 = manifest.sha256.toUpper();
    if (kind == Package::digestOffByOne) {
        // Flips the lowest bit of the middle byte after the digest was taken, e.g. 0x50 becomes
        // 0x51; the new respond replaces the body.
        zip[zip.size() / 2] = static_cast<char>(zip[zip.size() / 2] ^ 1);
        server.respond(200, zip);
    }

    // Taken before the install, so failed rows can prove the running folder is byte for byte
    // unchanged.
    const FolderSnapshot before = snapshot(m_installed);
    // Created before the install so its lines include the installer's.
    test::LogCapture log;
    const UpdateStage outcome = runInstall(manifest);

    // Rows with an http or capitalised scheme must be refused before any request is made.
    QCOMPARE(server.requestCount(), downloads ? 1 : 0);
    // Nothing but the running folder is left beside it: the working folder is gone.
    QCOMPARE(QDir(m_folder->filePath(QStringLiteral("lib")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("tokala.app")});
    // The absolutePath entry names exactly this file, so its absence shows nothing was written
    // there.
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("evil"))));
    if (stage.isEmpty()) {
        QCOMPARE(outcome, UpdateStage::ready());
        QCOMPARE(readFile(m_installed + QStringLiteral("/bin/tokala")),
            QByteArray("#!/bin/sh\necho tokala 2\n"));
        QVERIFY(BundleSignature::verify(m_installed));
        // A successful run reports downloading(0) first and verifying last.
        QCOMPARE(m_stages.first(), UpdateStage::downloading(0));
        QCOMPARE(m_stages.last(), UpdateStage::verifying());
        // Without an announced length there is nothing to measure progress against.
        if (kind == Package::unannouncedLength) {
            for (const UpdateStage &step : std::as_const(m_stages))
                QVERIFY(step.kind != UpdateStage::Kind::downloading || step.fraction == 0);
        }
        return;
    }
    QCOMPARE(outcome, UpdateStage::failed(stage));
    QCOMPARE(snapshot(m_installed), before);
    // A digest mismatch logs expected and actual digests and must not also log the generic failure
    // line.
    if (kind == Package::digestOffByOne) {
        QVERIFY(logged(log,
            QStringLiteral("[update] sha256 不符 期望=") + manifest.sha256
                + QStringLiteral(" 实际=") + sha256Hex(zip)));
        QVERIFY(!logged(log, QStringLiteral("[update] 失败: ")));
    } else if (downloads) {
        QVERIFY(logged(
            log, QStringLiteral("[update] 失败: ") + stage.mid(UpdateTexts::failedPrefix.size())));
    }
    // A key mismatch also logs the running copy's identity and the new key's fingerprint.
    if (kind == Package::otherKey)
        QVERIFY(logged(log,
            QStringLiteral("[update] Team ID 不符 当前=") + BundleSignature::identity(m_installed)
                + QStringLiteral(" 新包=") + SigningKey::fingerprint(m_otherKey->publicKey())));
}

void TestPackageInstaller::progressStepsAboveTwoPercent()
{
    // A package large enough to arrive in many pieces: random bytes do not compress.
    QVERIFY(makeBundle(m_folder->filePath(QStringLiteral("release/tokala.app")), "2"));
    // 3 MiB of random data; the fixed seed 42 makes every run serve the same bytes.
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(42);
    // noise.size() / 4 is 786432 words of 32 bits, which fill the 3 MiB exactly.
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("release/tokala.app/share/data")), noise));
    QByteArray zip;
    QVERIFY(makePackage(Package::good, zip));
    RawHttpsServer server;
    QVERIFY(server.start());
    server.respond(200, zip);

    // Same field order as the designated manifest in install: version, notes, url, digest, size,
    // minOs.
    const UpdateStage outcome = runInstall({QStringLiteral("2"), {},
        server.url(QStringLiteral("/p.zip")), sha256Hex(zip), zip.size(), {}});
    QCOMPARE(outcome, UpdateStage::ready());

    QList<double> fractions;
    for (const UpdateStage &stage : std::as_const(m_stages)) {
        if (stage.kind == UpdateStage::Kind::downloading)
            fractions.append(stage.fraction);
    }
    // More than two reports are needed, so the download must have reported progress between start
    // and end.
    QVERIFY2(fractions.size() > 2, "the download reported no progress");
    QCOMPARE(fractions.first(), 0.0);
    for (qsizetype i = 1; i < fractions.size(); ++i) {
        // Each report must exceed the last by more than 2 percentage points and never pass 1.0.
        QVERIFY(fractions[i] - fractions[i - 1] > 0.02);
        QVERIFY(fractions[i] <= 1.0);
    }
    QVERIFY(fractions.size() <= 51);
}

void TestPackageInstaller::certificateFileFromTheEnvironment()
{
    // A readable certificate file named by the variable yields one trusted certificate.
    qputenv(CertificateTrust::certificateFileVariable, testCertificateFile().toUtf8());
    QCOMPARE(CertificateTrust::trustCertificatesFromEnvironment(), 1);
    // /dev/zero holds no certificate, so none is trusted.
    qputenv(CertificateTrust::certificateFileVariable, "/dev/zero");
    test::LogCapture log;
    QCOMPARE(CertificateTrust::trustCertificatesFromEnvironment(), 0);
    // With the variable unset nothing is read, so the count is 0.
    qunsetenv(CertificateTrust::certificateFileVariable);
    QCOMPARE(CertificateTrust::trustCertificatesFromEnvironment(), 0);
}

// The installer needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPackageInstaller)
#include "tst_packageinstaller.moc"
