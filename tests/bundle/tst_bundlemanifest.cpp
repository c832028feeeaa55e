// The manifest of an application folder: its exact text form, what it leaves out and what it
// refuses to list.
#include "BundleFixture.h"

#include "bundle/BundleManifest.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(tokala::bundle::BundleManifest::Limits)

using namespace tokala;
using namespace tokala::bundle;
using namespace tokala::test;

namespace {

const QByteArray header = "tokala-bundle-manifest 1\n";
const QByteArray emptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const QByteArray helloSha = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";
const QByteArray shebangSha = "a8076d3d28d21e02012b20eaf7dbf75409a6277134439025f282e368e3305abf";
const QByteArray xSha = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

} // namespace

class TestBundleManifest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textForm_data()
    {
        QTest::addColumn<QList<FixtureItem>>("items");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("executable in a folder")
            << QList<FixtureItem> {fileItem("bin/tokala", "#!/bin/sh\n", 0755)}
            << header
                + "folder 0000 - bin\n"
                  "file 0755 "
                + shebangSha + " bin/tokala\n";
        QTest::newRow("modes keep only the permission bits")
            << QList<FixtureItem> {fileItem("a", "", 0600), fileItem("b", "", 0444),
                   fileItem("c", "", 04755)}
            << header + "file 0600 " + emptySha + " a\n" + "file 0444 " + emptySha + " b\n"
                + "file 0755 " + emptySha + " c\n";
        QTest::newRow("symlinks are recorded, never followed")
            << QList<FixtureItem> {fileItem("share/a.txt", "hello\n"), linkItem("share/b", "a.txt"),
                   linkItem("copy", "share"), linkItem("up", "../outside"),
                   linkItem("gone", "nowhere/file")}
            << header
                + "symlink 0000 - copy -> share\n"
                  "symlink 0000 - gone -> nowhere/file\n"
                  "folder 0000 - share\n"
                  "file 0644 "
                + helloSha
                + " share/a.txt\n"
                  "symlink 0000 - share/b -> a.txt\n"
                  "symlink 0000 - up -> ../outside\n";
        QTest::newRow("names are percent-encoded") << QList<FixtureItem> {fileItem("a b.txt", ""),
            fileItem("line\nbreak", "x", 0600), fileItem("中文.txt", ""),
            linkItem("链接 1", "中文 -> x.txt"), fileItem("odd%#+@~.txt", "")}
                                                   << header + "file 0644 " + emptySha
                + " a%20b.txt\n" + "file 0600 " + xSha + " line%0Abreak\n" + "file 0644 " + emptySha
                + " odd%25%23+@~.txt\n" + "file 0644 " + emptySha + " %E4%B8%AD%E6%96%87.txt\n"
                + "symlink 0000 - %E9%93%BE%E6%8E%A5%201 -> %E4%B8%AD%E6%96%87%20-%3E%20x.txt\n";
        // UTF-16 would put U+1F600 (a surrogate pair, D83D…) before U+FF61; UTF-8 puts it after.
        QTest::newRow("sorted by UTF-8 bytes")
            << QList<FixtureItem> {fileItem("a/b", ""), fileItem("a-b", ""), fileItem("a.b", ""),
                   fileItem("Z", ""), fileItem("B", ""), fileItem("\xF0\x9F\x98\x80", ""),
                   fileItem("\xEF\xBD\xA1", "")}
            << header + "file 0644 " + emptySha + " B\n" + "file 0644 " + emptySha + " Z\n"
                + "folder 0000 - a\n" + "file 0644 " + emptySha + " a-b\n" + "file 0644 " + emptySha
                + " a.b\n" + "file 0644 " + emptySha + " a/b\n" + "file 0644 " + emptySha
                + " %EF%BD%A1\n" + "file 0644 " + emptySha + " %F0%9F%98%80\n";
        QTest::newRow("the signature folder is left out, only at the top")
            << QList<FixtureItem> {fileItem("signature/public-key", "k"),
                   fileItem("signature.txt", ""), fileItem("sub/signature", "")}
            << header + "file 0644 " + emptySha + " signature.txt\n" + "folder 0000 - sub\n"
                + "file 0644 " + emptySha + " sub/signature\n";
        QTest::newRow("empty folders are listed") << QList<FixtureItem> {folderItem("share/empty")}
                                                  << header
                + "folder 0000 - share\n"
                  "folder 0000 - share/empty\n";
        QTest::newRow("an empty folder") << QList<FixtureItem> {} << header;
    }

    void textForm()
    {
        QFETCH(QList<FixtureItem>, items);
        QFETCH(QByteArray, expected);
        QTemporaryDir root;
        QVERIFY(makeTree(root.path(), items));
        const auto manifest = BundleManifest::fromFolder(root.path());
        QVERIFY2(manifest.hasValue(), errorText(manifest).constData());
        QCOMPARE(manifest->text(), expected);
    }

    void entriesCarryTheirFields()
    {
        QTemporaryDir root;
        QVERIFY(makeTree(
            root.path(), {fileItem("bin/tokala", "hello\n", 0755), linkItem("bin/run", "tokala")}));
        const auto manifest = BundleManifest::fromFolder(root.path() + u'/');
        QVERIFY2(manifest.hasValue(), errorText(manifest).constData());
        const QList<BundleEntry> expected {
            {BundleEntry::Kind::folder, QStringLiteral("bin"), 0, {}, {}},
            {BundleEntry::Kind::symlink, QStringLiteral("bin/run"), 0, {},
                QStringLiteral("tokala")},
            {BundleEntry::Kind::file, QStringLiteral("bin/tokala"), 0755, helloSha, {}},
        };
        QCOMPARE(manifest->entries(), expected);
    }

    void refuses_data()
    {
        QTest::addColumn<QList<FixtureItem>>("items");
        QTest::addColumn<QString>("listed"); // the folder handed over, below the temporary one
        QTest::addColumn<BundleManifest::Limits>("limits");
        QTest::addColumn<QString>("named"); // what the error must name

        const BundleManifest::Limits standard;
        QTest::newRow("pipe") << QList<FixtureItem> {fileItem("bin/tokala", ""),
            fifoItem("bin/pipe")}
                              << QString() << standard << QStringLiteral("bin/pipe");
        QTest::newRow("name not UTF-8") << QList<FixtureItem> {fileItem("share/\xFF\xFE.txt", "")}
                                        << QString() << standard << QStringLiteral("UTF-8");
        QTest::newRow("link target not UTF-8") << QList<FixtureItem> {linkItem("bad", "\xC3")}
                                               << QString() << standard << QStringLiteral("bad");
        QTest::newRow("the folder is a symlink")
            << QList<FixtureItem> {fileItem("real/a", ""), linkItem("link", "real")}
            << QStringLiteral("link") << standard << QStringLiteral("link");
        QTest::newRow("the folder is missing") << QList<FixtureItem> {} << QStringLiteral("gone")
                                               << standard << QStringLiteral("gone");
        QTest::newRow("too many entries")
            << QList<FixtureItem> {fileItem("a", ""), fileItem("b", ""), fileItem("c", "")}
            << QString() << BundleManifest::Limits {2, standard.maxFileBytes, standard.maxDepth}
            << QStringLiteral("2");
        QTest::newRow("file too large")
            << QList<FixtureItem> {fileItem("ok", "1234"), fileItem("big", "12345")} << QString()
            << BundleManifest::Limits {standard.maxEntries, 4, standard.maxDepth}
            << QStringLiteral("big");
        QTest::newRow("folders too deep")
            << QList<FixtureItem> {fileItem("a/b/c/d", "")} << QString()
            << BundleManifest::Limits {standard.maxEntries, standard.maxFileBytes, 2}
            << QStringLiteral("a/b/c");
    }

    void refuses()
    {
        QFETCH(QList<FixtureItem>, items);
        QFETCH(QString, listed);
        QFETCH(BundleManifest::Limits, limits);
        QFETCH(QString, named);
        QTemporaryDir root;
        QVERIFY(makeTree(root.path(), items));
        const QString folder = listed.isEmpty() ? root.path() : root.filePath(listed);
        const auto manifest = BundleManifest::fromFolder(folder, limits);
        QVERIFY(!manifest.hasValue());
        QVERIFY2(manifest.error().contains(named), qPrintable(manifest.error()));
    }

    void limitsAreInclusive()
    {
        QTemporaryDir root;
        QVERIFY(makeTree(root.path(), {fileItem("a/b", "1234")}));
        const auto manifest = BundleManifest::fromFolder(root.path(), {2, 4, 1});
        QVERIFY2(manifest.hasValue(), errorText(manifest).constData());
        QCOMPARE(manifest->entries().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBundleManifest)
#include "tst_bundlemanifest.moc"
