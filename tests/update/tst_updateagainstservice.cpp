// The whole update against the stand-in service over TLS on 127.0.0.1: a release made with the
// release tool is found by the check, downloaded, proven and swapped in, and the program the
// restart would start is the new one.
#include "AwaitTask.h"
#include "DevServerHarness.h"
#include "UpdateFixtures.h"

#include "bundle/BundleSignature.h"
#include "service/CertificateTrust.h"
#include "update/Updater.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::update;
using namespace tokala::updatetest;
using namespace Qt::StringLiterals;
using tokala::devserver::ServerOptions;
using tokala::devserver::TlsFiles;
using tokala::devserver::test::DevServerHarness;
namespace BundleSignature = tokala::bundle::BundleSignature;

namespace {

// Runs the release tool; its standard output, or a failed check.
QString releaseTool(const QStringList &arguments)
{
    QProcess tool;
    // RELEASE_TOOL is the tool's path, given as a macro.
    tool.start(QStringLiteral(RELEASE_TOOL), arguments);
    // A timeout after 30 seconds, a crash or a nonzero exit all log the tool's standard error and
    // return empty; callers treat empty output as failure, so a tool printing nothing would fail
    // too.
    if (!tool.waitForFinished(30'000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        qWarning().noquote() << "tokala-release" << arguments.join(u' ')
                             << "failed:" << tool.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Standard output of `program` run with no arguments, or empty if it does not finish within 10
// seconds.
QString runProgram(const QString &program)
{
    QProcess process;
    process.start(program, {});
    return process.waitForFinished(10'000) ? QString::fromUtf8(process.readAllStandardOutput())
                                           : QString();
}

} // namespace

class TestUpdateAgainstService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsTheNewerSignedRelease();
    void refusesAReleaseSignedByAnotherKey();

private:
    // Publishes version 2.0 of a bundle signed with `key` into a fresh stand-in; false on failure.
    [[nodiscard]] bool publish(const QString &key);

    QTemporaryDir m_folder;
    // Each test sets its own installed bundle path; m_key is made once in initTestCase.
    QString m_installed;
    QString m_key;
    std::unique_ptr<DevServerHarness> m_service;
};

void TestUpdateAgainstService::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // As a user would point the program at an authority of their own: the first https request
    // applies it, a plain http one leaves TLS alone.
    qputenv(CertificateTrust::certificateFileVariable, testCertificateFile().toUtf8());
    const QList<QSslCertificate> ours = QSslCertificate::fromPath(testCertificateFile());
    QCOMPARE(ours.size(), 1);
    // An http URL must leave the default CA list without the test certificate, which the next line
    // checks.
    CertificateTrust::prepareFor(QUrl(u"http://127.0.0.1:9/feed"_s));
    QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(ours.first()));
    m_key = m_folder.filePath(u"release-key.pem"_s);
    QVERIFY(!releaseTool({u"keygen"_s, m_key}).isEmpty());
}

bool TestUpdateAgainstService::publish(const QString &key)
{
    const QString out = m_folder.filePath(u"out"_s);
    // Output and release folders from an earlier publish are removed so the second test packs
    // afresh.
    QDir(out).removeRecursively();
    QDir(m_folder.filePath(u"release"_s)).removeRecursively();
    const QString release = m_folder.filePath(u"release/tokala.app"_s);
    if (!makeBundle(release, "2.0"))
        return false;
    // "{packages}" is passed to the tool literally as the URL base.
    if (releaseTool({u"pack"_s, u"--key"_s, key, u"--version"_s, u"2.0"_s, u"--notes"_s,
                        u"更快更稳"_s, u"--url-base"_s, u"{packages}"_s, release, out})
            .isEmpty())
        return false;

    ServerOptions options;
    options.packagesDir = out;
    options.manifestFile = out + u"/manifest.json"_s;
    options.tls = TlsFiles {testCertificateFile(), testKeyFile()};
    m_service = std::make_unique<DevServerHarness>(options);
    return m_service->start();
}

void TestUpdateAgainstService::installsTheNewerSignedRelease()
{
    m_installed = m_folder.filePath(u"lib/tokala/tokala.app"_s);
    QVERIFY(makeBundle(m_installed, "1.0"));
    // The installed 1.0 is signed with the same key as the published release, so the update must
    // be accepted.
    QVERIFY(!releaseTool({u"sign"_s, u"--key"_s, m_key, m_installed}).isEmpty());
    QVERIFY(publish(m_key));
    QVERIFY(m_service->base().startsWith(u"https://127.0.0.1:"_s));

    QStringList restarted;
    Updater::Setup setup;
    const QString base = m_service->base();
    // The base is captured by value, so the lambda does not depend on m_service.
    setup.serviceBase = [base] { return base; };
    setup.replaceableBundle = m_installed;
    // Records the program instead of starting it, so the restart can be checked without leaving
    // the test.
    setup.relaunch = [&restarted](const QString &program) { restarted.append(program); };
    Updater updater(setup);
    QList<UpdateStage> stages;
    // Records a stage only when it differs from the last one recorded, so repeated change signals
    // in one stage add nothing.
    connect(&updater, &Updater::changed, this, [&] {
        if (stages.isEmpty() || stages.last() != updater.stage())
            stages.append(updater.stage());
    });

    test::awaitTask(updater.check(false));

    QCOMPARE(updater.latest(), std::optional<QString>(u"2.0"_s));
    QCOMPARE(updater.notes(), u"更快更稳"_s);
    QCOMPARE(updater.stage(), UpdateStage::ready());
    QCOMPARE(updater.statusText(), u"新版本已就位，重启生效"_s);
    QVERIFY(stages.contains(UpdateStage::downloading(0)));
    QVERIFY(stages.contains(UpdateStage::verifying()));

    // The new folder is in place, signed as it was published; the old one and the working
    // folder are gone.
    QCOMPARE(runProgram(m_installed + u"/bin/tokala"_s), u"tokala 2.0\n"_s);
    QVERIFY(BundleSignature::verify(m_installed));
    // Hidden entries are listed too, so any leftover working folder would show up beside
    // tokala.app.
    QCOMPARE(QDir(m_folder.filePath(u"lib/tokala"_s))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"tokala.app"_s});

    updater.relaunch();
    QCOMPARE(restarted, QStringList {m_installed + u"/bin/tokala"_s});
}

void TestUpdateAgainstService::refusesAReleaseSignedByAnotherKey()
{
    const QString otherKey = m_folder.filePath(u"other-key.pem"_s);
    QVERIFY(!releaseTool({u"keygen"_s, otherKey}).isEmpty());
    // A separate lib2 folder keeps the first test's install from affecting this one.
    m_installed = m_folder.filePath(u"lib2/tokala.app"_s);
    QVERIFY(makeBundle(m_installed, "1.0"));
    QVERIFY(!releaseTool({u"sign"_s, u"--key"_s, m_key, m_installed}).isEmpty());
    // Taken after signing, so any later change to the installed bundle breaks the comparison at
    // the end.
    const FolderSnapshot before = snapshot(m_installed);
    // The release is signed with otherKey, unlike the installed bundle, which was signed with
    // m_key.
    QVERIFY(publish(otherKey));

    Updater::Setup setup;
    const QString base = m_service->base();
    setup.serviceBase = [base] { return base; };
    setup.replaceableBundle = m_installed;
    Updater updater(setup);
    test::awaitTask(updater.check(false));

    QCOMPARE(updater.statusText(), u"升级失败：新包不是同一个开发者签的，已拒绝"_s);
    // The refused release must leave the installed bundle byte for byte as it was.
    QCOMPARE(snapshot(m_installed), before);
}

QTEST_GUILESS_MAIN(TestUpdateAgainstService)
#include "tst_updateagainstservice.moc"
