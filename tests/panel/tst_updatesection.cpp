// The settings card's update lines following the updater: what each state shows, the check
// button asking the feed, and the restart button once a signed release is in place.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "bundle/BundleSignature.h"
#include "panel/UpdateSection.h"
#include "service/CertificateTrust.h"
#include "update/UpdateError.h"
#include "update/Updater.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::update;
using namespace tokala::updatetest;
using namespace Qt::StringLiterals;
using tokala::test::CannedResponse;
using tokala::test::LoopbackHttpServer;
namespace BundleSignature = tokala::bundle::BundleSignature;

namespace {

// Builds the feed's answer: code 0 and a data object with the version, empty notes, the url, the
// SHA-256 hex of zip and its byte count. The first arg fills %1 to %3 in one pass and the second
// fills %4, so for the three-byte "zip" the size reads 3.
QByteArray feedAnswer(const QString &version, const QString &url, const QByteArray &zip)
{
    return u"{\"code\":0,\"data\":{\"version\":\"%1\",\"notes\":\"\",\"url\":\"%2\","
           u"\"sha256\":\"%3\",\"size\":%4}}"_s.arg(version, url, sha256Hex(zip))
               .arg(zip.size())
               .toUtf8();
}

// What the section shows, as a screen reader or the user reads it.
struct Shown final {
    // Taken from the status label's accessible name, as a screen reader announces it.
    QString status;
    QString hint; // empty when hidden
    bool checkVisible = false;
    bool checkEnabled = false;
    bool restartVisible = false;
};

// Finds the four widgets by object name; Q_ASSERT stops a debug build when any of them is missing.
Shown shown(const UpdateSection &section)
{
    const auto *status = section.findChild<QLabel *>(u"settings.updateStatus"_s);
    const auto *hint = section.findChild<QLabel *>(u"settings.updateHint"_s);
    const auto *check = section.findChild<QPushButton *>(u"settings.checkUpdate"_s);
    const auto *restart = section.findChild<QPushButton *>(u"settings.restart"_s);
    Q_ASSERT(status && hint && check && restart);
    // isVisibleTo the section answers the same whether or not the section is on screen, which
    // matters in the tests that build a section with no parent and never show it.
    return {status->accessibleName(), hint->isVisibleTo(&section) ? hint->text() : QString(),
        check->isVisibleTo(&section), check->isEnabled(), restart->isVisibleTo(&section)};
}

} // namespace

class TestUpdateSection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void followsTheUpdater();
    void packageManagedCopies();
    void restartsIntoTheInstalledRelease();

private:
    // Points the updater at the loopback feed's /mp/api base; bundle is the install the updater
    // may replace, nullopt for a copy that cannot replace itself.
    [[nodiscard]] Updater::Setup setup(const std::optional<QString> &bundle);

    // Both are recreated in init, so each test gets a fresh server with its own request list and
    // an empty temporary folder.
    std::unique_ptr<LoopbackHttpServer> m_feed;
    std::optional<QTemporaryDir> m_folder;
};

void TestUpdateSection::initTestCase()
{
    // The run fails unless exactly one certificate is trusted from the test certificate file.
    QCOMPARE(CertificateTrust::trustCertificatesFrom(testCertificateFile()), 1);
}

void TestUpdateSection::init()
{
    m_feed = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_feed->start());
    m_folder.emplace();
}

Updater::Setup TestUpdateSection::setup(const std::optional<QString> &bundle)
{
    Updater::Setup setup;
    const QString base = m_feed->url(u"/mp/api"_s);
    setup.serviceBase = [base] { return base; };
    setup.replaceableBundle = bundle;
    return setup;
}

void TestUpdateSection::followsTheUpdater()
{
    // Before any check the section already reads 已是最新版 with the running version; this null-data
    // answer is what the button's later check receives.
    m_feed->respondWith({200, R"({"code":0,"data":null})"});
    Updater updater(setup(std::nullopt));
    QWidget window;
    // The window owns the section, which is deleted with it at the end of the test.
    auto *section = new UpdateSection(&updater, &window);
    window.show();

    const QString upToDate = u"已是最新版 "_s + Updater::version();
    QCOMPARE(shown(*section).status, upToDate);
    QVERIFY(shown(*section).checkVisible && shown(*section).checkEnabled);
    QVERIFY(!shown(*section).restartVisible);
    QCOMPARE(section->findChild<QLabel *>(u"settings.version"_s)->text(),
        u"版本 "_s + Updater::version());

    // The button checks, and is disabled while the check runs.
    section->findChild<QPushButton *>(u"settings.checkUpdate"_s)->click();
    // Read straight after click, before the event loop runs, so the button must go disabled as
    // soon as the check starts; QTRY_VERIFY then spins the loop until checking() is false.
    QVERIFY(!shown(*section).checkEnabled);
    QTRY_VERIFY(!updater.checking());
    // One click sends exactly one request to the feed.
    QCOMPARE(m_feed->requests().size(), 1);
    QVERIFY(shown(*section).checkEnabled);

    // A failed manual check says so.
    m_feed->respondWith({200, "<html>"});
    section->findChild<QPushButton *>(u"settings.checkUpdate"_s)->click();
    QTRY_COMPARE(shown(*section).status, UpdateTexts::checkFailed);
}

void TestUpdateSection::packageManagedCopies()
{
    // A copy that cannot replace itself announces the release and says how to get it.
    m_feed->respondWith({200, feedAnswer(u"99.0"_s, u"https://127.0.0.1:9/p.zip"_s, "zip")});
    Updater updater(setup(std::nullopt));
    UpdateSection section(&updater, nullptr);
    // awaitTask runs the check to its end, so the section is read after the feed's answer has been
    // handled.
    test::awaitTask(updater.check(false));
    QCOMPARE(shown(section).status, u"有新版本 99.0"_s);
    QCOMPARE(shown(section).hint, UpdateTexts::usePackageManager);

    // A distribution package's copy never checks: no status, no button, the hint alone.
    Updater::Setup off = setup(std::nullopt);
    // With enabled false the section shows no status and no check button, only the hint.
    off.enabled = false;
    Updater disabled(off);
    UpdateSection quiet(&disabled, nullptr);
    QCOMPARE(shown(quiet).status, QString());
    QCOMPARE(shown(quiet).hint, UpdateTexts::usePackageManager);
    QVERIFY(!shown(quiet).checkVisible);
}

void TestUpdateSection::restartsIntoTheInstalledRelease()
{
    // One fresh key signs both bundles, the installed "1" and the release "2", so the downloaded
    // release carries a signature from the same key as the install.
    const Expected<bundle::SigningKey, QString> key = bundle::SigningKey::generate();
    QVERIFY(key);
    const QString installed = m_folder->filePath(u"lib/tokala.app"_s);
    const QString release = m_folder->filePath(u"release/tokala.app"_s);
    QVERIFY(makeBundle(installed, "1") && BundleSignature::sign(installed, *key));
    QVERIFY(makeBundle(release, "2") && BundleSignature::sign(release, *key));
    const QString zipPath = m_folder->filePath(u"p.zip"_s);
    // The release folder is zipped under the name tokala.app, then the file's bytes are read back
    // so the feed's hash and size describe exactly what the package server sends.
    QVERIFY(writeZip(zipPath, entriesOf(release, "tokala.app")));
    QFile zipFile(zipPath);
    QVERIFY(zipFile.open(QIODevice::ReadOnly));
    const QByteArray zip = zipFile.readAll();

    RawHttpsServer packages;
    QVERIFY(packages.start());
    packages.respond(200, zip);
    m_feed->respondWith({200, feedAnswer(u"99.0"_s, packages.url(u"/p.zip"_s), zip)});

    QStringList started;
    Updater::Setup withRelaunch = setup(installed);
    // Records the program instead of starting it, so the restart click can be checked without
    // spawning a process.
    withRelaunch.relaunch = [&started](const QString &program) { started.append(program); };
    Updater updater(withRelaunch);
    UpdateSection section(&updater, nullptr);
    test::awaitTask(updater.check(false));

    // After the check the section must offer the restart and no longer the check button.
    QCOMPARE(shown(section).status, u"新版本已就位，重启生效"_s);
    QVERIFY(shown(section).restartVisible);
    QVERIFY(!shown(section).checkVisible);
    auto *restart = section.findChild<QPushButton *>(u"settings.restart"_s);
    QCOMPARE(restart->accessibleName(), u"立即重启"_s);
    restart->click();
    // The restart starts bin/tokala inside the installed bundle's path, not the release folder,
    // and does so exactly once.
    QCOMPARE(started, QStringList {installed + u"/bin/tokala"_s});
}

QTEST_MAIN(TestUpdateSection)
#include "tst_updatesection.moc"
