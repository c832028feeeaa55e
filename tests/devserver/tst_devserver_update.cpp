// The update manifest and the package files, over HTTP and HTTPS.
#include "DevServerHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;

namespace {

// Succeeds only if the file opens and every byte is written. WriteOnly truncates, so calling it
// again on the same path replaces the old content, which manifestFromTheFile relies on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The url holds a {packages} placeholder. manifestFromTheFile expects the answer to replace it
// with the harness base followed by /desktop/packages.
const QByteArray manifestText
    = R"({"version":"1.2.10","notes":"修复若干问题","url":"{packages}/tokala-1.2.10.zip",)"
      R"("sha256":"ABCDEF","size":11,"min_os":"Debian 12"})";

} // namespace

class TestDevServerUpdate final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noManifestIsNull_data();
    void noManifestIsNull();
    void manifestFromTheFile_data();
    void manifestFromTheFile();
    void packages_data();
    void packages();
    void overHttps();
};

// A null fileContent means no manifest file is configured. The other rows write a file whose
// content is not a JSON object.
void TestDevServerUpdate::noManifestIsNull_data()
{
    QTest::addColumn<QByteArray>("fileContent"); // null: no --manifest at all

    QTest::newRow("no manifest given") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("version=1.2");
    QTest::newRow("a JSON array") << QByteArray("[1]");
}

// In every row the latest-version call still succeeds with code 0, and the data key is present but
// null. The warning is expected only when a file was written. It is registered after start and
// before the request, because the request is where it is expected.
void TestDevServerUpdate::noManifestIsNull()
{
    QFETCH(QByteArray, fileContent);

    // The temporary folder is declared before the harness, so the harness is destroyed first and
    // the folder is removed last.
    QTemporaryDir folder;
    ServerOptions options;
    if (!fileContent.isNull()) {
        options.manifestFile = folder.filePath(QStringLiteral("manifest.json"));
        QVERIFY(writeFile(options.manifestFile, fileContent));
    }
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    if (!fileContent.isNull())
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("manifest.json is not a JSON object")));
    const HttpAnswer answer = harness.request("GET", QStringLiteral("/mp/api/desktop/latest"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.code(), 0);
    QVERIFY(answer.json().contains(QStringLiteral("data")));
    QVERIFY(answer.data().isNull());
}

void TestDevServerUpdate::manifestFromTheFile_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

// POST sends an empty JSON object and GET no body; both must return the same manifest.
void TestDevServerUpdate::manifestFromTheFile()
{
    QFETCH(QByteArray, method);

    QTemporaryDir folder;
    ServerOptions options;
    options.manifestFile = folder.filePath(QStringLiteral("manifest.json"));
    QVERIFY(writeFile(options.manifestFile, manifestText));
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    const HttpAnswer answer = harness.request(method, QStringLiteral("/mp/api/desktop/latest"),
        method == "POST" ? QByteArray("{}") : QByteArray(), {{"Content-Type", "application/json"}});
    QCOMPARE(answer.code(), 0);
    const QJsonObject manifest = answer.data().toObject();
    QCOMPARE(manifest.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.10"));
    QCOMPARE(manifest.value(QStringLiteral("notes")).toString(), QStringLiteral("修复若干问题"));
    QCOMPARE(manifest.value(QStringLiteral("url")).toString(),
        harness.base() + QStringLiteral("/desktop/packages/tokala-1.2.10.zip"));
    QCOMPARE(manifest.value(QStringLiteral("size")).toInteger(), 11);
    QCOMPARE(manifest.value(QStringLiteral("min_os")).toString(), QStringLiteral("Debian 12"));

    // The file is read on every request.
    const QByteArray newer
        = "{\"version\":\"1.3\",\"notes\":\"\",\"url\":\"https:\\/\\/x\\/y.zip\","
          "\"sha256\":\"00\",\"size\":1}";
    // The file is overwritten while the server keeps running. The next GET must already report
    // 1.3. The new manifest has an escaped-slash url and no min_os.
    QVERIFY(writeFile(options.manifestFile, newer));
    QCOMPARE(harness.request("GET", QStringLiteral("/mp/api/desktop/latest"))
                 .data()
                 .toObject()
                 .value(QStringLiteral("version"))
                 .toString(),
        QStringLiteral("1.3"));
}

// Only the real package is served. Parent paths, single and double percent-encoded traversal, an
// encoded absolute path, a dotfile, a file in a subfolder, a symbolic link pointing outside and
// the folder itself must all be 404.
void TestDevServerUpdate::packages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("the package") << "tokala-1.2.10.zip" << 200;
    QTest::newRow("missing file") << "tokala-9.zip" << 404;
    QTest::newRow("parent folder") << "../secret.txt" << 404;
    QTest::newRow("encoded parent folder") << "..%2Fsecret.txt" << 404;
    QTest::newRow("encoded dots") << "%2e%2e/secret.txt" << 404;
    QTest::newRow("double encoded") << "%252e%252e%252fsecret.txt" << 404;
    QTest::newRow("absolute path") << "%2Fetc%2Fpasswd" << 404;
    QTest::newRow("hidden file") << ".hidden" << 404;
    QTest::newRow("subfolder") << "sub/inner.zip" << 404;
    QTest::newRow("symbolic link out") << "escape.zip" << 404;
    QTest::newRow("the folder itself") << "." << 404;
}

// Layout: packages holds the package, .hidden and sub/inner.zip, while secret.txt sits one level
// up. packages/escape.zip is a symbolic link to that secret.txt.
void TestDevServerUpdate::packages()
{
    QFETCH(QString, path);
    QFETCH(int, status);

    QTemporaryDir folder;
    const QString packages = folder.filePath(QStringLiteral("packages"));
    QVERIFY(QDir().mkpath(packages + QStringLiteral("/sub")));
    // The length is given explicitly so the body is exactly these 11 bytes: four leading bytes
    // followed by " tokala".
    const QByteArray zip("PK\x03\x04 tokala", 11);
    QVERIFY(writeFile(packages + QStringLiteral("/tokala-1.2.10.zip"), zip));
    QVERIFY(writeFile(packages + QStringLiteral("/.hidden"), "hidden"));
    QVERIFY(writeFile(packages + QStringLiteral("/sub/inner.zip"), "inner"));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("secret.txt")), "secret"));
    QVERIFY(QFile::link(
        folder.filePath(QStringLiteral("secret.txt")), packages + QStringLiteral("/escape.zip")));

    ServerOptions options;
    options.packagesDir = packages;
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    const HttpAnswer answer
        = harness.request("GET", QStringLiteral("/mp/api/desktop/packages/") + path);
    QCOMPARE(answer.status, status);
    if (status == 200) {
        QCOMPARE(answer.body, zip);
        QCOMPARE(answer.header("Content-Type"), QByteArrayLiteral("application/octet-stream"));
    } else {
        // A refused request must not leak the secret file's text or a line of the system password
        // file.
        QVERIFY(!answer.body.contains("secret"));
        QVERIFY(!answer.body.contains("root:"));
    }
}

// The certificate and key come from the test data folder. The base, and the url inside the
// manifest, must both use https. The package is then fetched by cutting origin() off the url to
// leave just the path.
void TestDevServerUpdate::overHttps()
{
    QTemporaryDir folder;
    const QString packages = folder.filePath(QStringLiteral("packages"));
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(writeFile(packages + QStringLiteral("/tokala-1.2.10.zip"), "zip bytes"));
    ServerOptions options;
    options.packagesDir = packages;
    options.manifestFile = folder.filePath(QStringLiteral("manifest.json"));
    QVERIFY(writeFile(options.manifestFile, manifestText));
    options.tls = TlsFiles {QStringLiteral(DEVSERVER_TEST_DATA "/localhost-cert.pem"),
        QStringLiteral(DEVSERVER_TEST_DATA "/localhost-key.pem")};
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    QVERIFY(harness.base().startsWith(QStringLiteral("https://127.0.0.1:")));

    const HttpAnswer manifest = harness.request("GET", QStringLiteral("/mp/api/desktop/latest"));
    QCOMPARE(manifest.status, 200);
    const QString url = manifest.data().toObject().value(QStringLiteral("url")).toString();
    QVERIFY(url.startsWith(QStringLiteral("https://127.0.0.1:")));
    const HttpAnswer package = harness.request("GET", url.mid(harness.origin().size()));
    QCOMPARE(package.status, 200);
    QCOMPARE(package.body, QByteArray("zip bytes"));
    // The service itself answers over TLS too.
    QCOMPARE(harness.post(QStringLiteral("desktop/mp_qrcode"), {}).code(), 0);
}

QTEST_GUILESS_MAIN(TestDevServerUpdate)
#include "tst_devserver_update.moc"
