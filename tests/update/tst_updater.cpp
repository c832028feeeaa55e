// The update check: what each answer of the feed does to the state the settings show, when an
// install starts, and the six-hourly timer.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"

#include "update/UpdateError.h"
#include "update/Updater.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::update;
using tokala::test::CannedResponse;
using tokala::test::LoopbackHttpServer;

namespace {

// Builds a feed body that offers `version` for download at `url`. The body's sha256 is always "00"
// and its size is always 10. The default url is plain http, and the rows that expect
// UpdateTexts::notHttps depend on that.
QByteArray release(
    const QString &version, const QString &url = QStringLiteral("http://127.0.0.1:9/p.zip"))
{
    return QStringLiteral(R"({"code":0,"data":{"version":"%1","notes":"新功能","url":"%2",)"
                          R"("sha256":"00","size":10}})")
        .arg(version, url)
        .toUtf8();
}

// The running program's own version serves as the answer that is not newer. The rows rely on
// "99.0" comparing as newer than it.
const QString running = Updater::version();
const QString newerVersion = QStringLiteral("99.0");

} // namespace

class TestUpdater final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs init before each test function, so every test starts with a fresh started server
    // and a new temporary folder.
    void init();
    void answers_data();
    void answers();
    void asksTheFeedWithoutToken();
    void secondCheckWhileOneRunsDoesNothing();
    void failedStageIsFinal();
    void sixHourly();
    void disabled();
    void relaunchOnlyWhenReady();

private:
    [[nodiscard]] Updater::Setup setup(bool replaceable = true);

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::optional<QTemporaryDir> m_folder;
};

void TestUpdater::init()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->start());
    // Emplacing destroys the previous test's QTemporaryDir, which removes that folder, and then
    // creates a new empty one.
    m_folder.emplace();
}

// The base URL is read through a lambda, so the updater builds its request path from it.
// asksTheFeedWithoutToken shows the result: /mp/api/desktop/latest. With replaceable false,
// replaceableBundle stays unset, and the updater then only offers a release instead of installing
// it.
Updater::Setup TestUpdater::setup(bool replaceable)
{
    Updater::Setup setup;
    const QString base = m_server->url(QStringLiteral("/mp/api"));
    setup.serviceBase = [base] { return base; };
    if (replaceable)
        setup.replaceableBundle = m_folder->filePath(QStringLiteral("tokala.app"));
    return setup;
}

void TestUpdater::answers_data()
{
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("replaceable");
    QTest::addColumn<QString>("latest"); // empty: none
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("hint");

    // The status texts the rows expect. upToDate names the running version and offered names
    // newerVersion.
    const QString upToDate = QStringLiteral("已是最新版 ") + running;
    const QString offered = QStringLiteral("有新版本 ") + newerVersion;
    const QString noHint;
    QTest::newRow("no release") << CannedResponse {200, R"({"code":0,"data":null})"} << false
                                << true << QString() << upToDate << noHint;
    QTest::newRow("the running version")
        << CannedResponse {200, release(running)} << false << true << running << upToDate << noHint;
    QTest::newRow("an older version")
        << CannedResponse {200, release(QStringLiteral("0.0.1"))} << true << true
        << QStringLiteral("0.0.1") << upToDate << noHint;
    // The installer starts and refuses the http package at once.
    QTest::newRow("newer: installs") << CannedResponse {200, release(newerVersion)} << false << true
                                     << newerVersion << UpdateTexts::notHttps << noHint;
    // A 500 status with a readable body still counts as an answer, so the install starts just as
    // it does after a 200.
    QTest::newRow("newer, from an error status")
        << CannedResponse {500, release(newerVersion)} << false << true << newerVersion
        << UpdateTexts::notHttps << noHint;
    // This row is a manual check of a copy with no replaceableBundle. The newer release is shown
    // as offered, with the package-manager hint, and no install begins.
    QTest::newRow("newer, this copy cannot replace itself")
        << CannedResponse {200, release(newerVersion)} << true << false << newerVersion << offered
        << UpdateTexts::usePackageManager;
    // An unreadable body only shows checkFailed when the user asked. An automatic check leaves the
    // status at up to date.
    QTest::newRow("garbage, manual") << CannedResponse {200, "<html>"} << true << true << QString()
                                     << UpdateTexts::checkFailed << noHint;
    QTest::newRow("garbage, automatic")
        << CannedResponse {200, "<html>"} << false << true << QString() << upToDate << noHint;
    // The rows named "no answer" behave like garbage: a manual check reports checkFailed and an
    // automatic one stays quiet.
    QTest::newRow("no answer, manual") << CannedResponse {200, {}, {}, 0, true} << true << true
                                       << QString() << UpdateTexts::checkFailed << noHint;
    QTest::newRow("no answer, automatic") << CannedResponse {200, {}, {}, 0, true} << false << true
                                          << QString() << upToDate << noHint;
    // The body is padded with 200,000 characters. A manual check reports checkFailed even though
    // the JSON is otherwise a valid "no release" answer.
    QTest::newRow("a huge answer, manual")
        << CannedResponse {200, R"({"code":0,"data":null,"x":")" + QByteArray(200'000, 'x') + "\"}"}
        << true << true << QString() << UpdateTexts::checkFailed << noHint;
}

void TestUpdater::answers()
{
    QFETCH(CannedResponse, answer);
    QFETCH(bool, manual);
    QFETCH(bool, replaceable);
    QFETCH(QString, latest);
    QFETCH(QString, status);
    QFETCH(QString, hint);

    // The canned answer must be set before check() runs, because the check sends its request right
    // away.
    m_server->respondWith(answer);
    Updater updater(setup(replaceable));
    // The spy is attached before the check so that changes emitted during it are counted.
    QSignalSpy changed(&updater, &Updater::changed);
    test::awaitTask(updater.check(manual));

    // value_or turns "no latest" into an empty string, which matches the empty `latest` column.
    QCOMPARE(updater.latest().value_or(QString()), latest);
    QCOMPARE(updater.statusText(), status);
    QCOMPARE(updater.hint(), hint);
    QVERIFY(!updater.checking());
    // Every row, including the failed and quiet ones, must emit changed at least once.
    QVERIFY(!changed.isEmpty());
    if (!latest.isEmpty())
        QCOMPARE(updater.notes(), QStringLiteral("新功能"));
}

void TestUpdater::asksTheFeedWithoutToken()
{
    m_server->respondWith({200, R"({"code":0,"data":null})"});
    Updater updater(setup());
    test::awaitTask(updater.check(true));
    // One manual check makes exactly one request.
    QCOMPARE(m_server->requests().size(), 1);
    const test::RecordedRequest &request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QStringLiteral("/mp/api/desktop/latest"));
    // The recorded header names are looked up in lowercase.
    QVERIFY(!request.headers.contains("authorization"));

    // A release gone again clears what the last answer offered.
    m_server->respondWith({200, release(running)});
    // An automatic check on the same updater replaces what the previous answer reported.
    test::awaitTask(updater.check(false));
    QCOMPARE(updater.latest(), std::optional<QString>(running));
    // A body without "data" reads as "no release", so latest goes back to nullopt.
    m_server->respondWith({200, R"({"code":0})"});
    test::awaitTask(updater.check(false));
    QCOMPARE(updater.latest(), std::nullopt);
}

void TestUpdater::secondCheckWhileOneRunsDoesNothing()
{
    m_server->respondWith({200, release(running)});
    Updater updater(setup());
    // The first task is held without being awaited. checking() is already true before anything
    // awaits it.
    QCoro::Task<> first = updater.check(true);
    QVERIFY(updater.checking());
    // The second check finishes at once: it leaves the first one running and sends nothing.
    test::awaitTask(updater.check(true));
    QVERIFY(updater.checking());
    test::awaitTask(std::move(first));
    QVERIFY(!updater.checking());
    // The server saw only the first check's request.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestUpdater::failedStageIsFinal()
{
    m_server->respondWith({200, "not json"});
    Updater updater(setup());
    test::awaitTask(updater.check(true));
    // An unreadable answer to a manual check puts the stage into failed, carrying checkFailed.
    QCOMPARE(updater.stage(), UpdateStage::failed(UpdateTexts::checkFailed));

    // A newer release later on installs nothing until the program restarts.
    m_server->respondWith({200, release(newerVersion)});
    // The later answer still updates latest, but the stage stays failed and nothing installs.
    test::awaitTask(updater.check(false));
    QCOMPARE(updater.latest(), std::optional<QString>(newerVersion));
    QCOMPARE(updater.stage(), UpdateStage::failed(UpdateTexts::checkFailed));
}

void TestUpdater::sixHourly()
{
    // The test clock starts at the current time, and the updater's timer runs on it, so only
    // elapse() moves the schedule.
    auto clock = test::MockClock::install(QDateTime::currentDateTimeUtc());
    m_server->respondWith({200, R"({"code":0,"data":null})"});
    Updater updater(setup());
    // startAutoCheck sends one request right away, before any time passes.
    updater.startAutoCheck();
    QTRY_COMPARE(m_server->requests().size(), 1);
    // The check is allowed to end before time moves on; otherwise the next check would find one
    // still running and do nothing.
    QTRY_VERIFY(!updater.checking());

    // At 5 h 59 min no new request has gone out. The extra minute reaches 6 h and triggers the
    // second check.
    clock->elapse(std::chrono::hours(6) - std::chrono::minutes(1));
    QCOMPARE(m_server->requests().size(), 1);
    clock->elapse(std::chrono::minutes(1));
    QTRY_COMPARE(m_server->requests().size(), 2);
    QTRY_VERIFY(!updater.checking());
    // The interval repeats: 6 more hours bring the third request.
    clock->elapse(std::chrono::hours(6));
    QTRY_COMPARE(m_server->requests().size(), 3);
    QTRY_VERIFY(!updater.checking());
}

void TestUpdater::disabled()
{
    Updater::Setup off = setup();
    // With enabled false, neither the automatic nor the manual check reaches the server, and the
    // hint points to the package manager.
    off.enabled = false;
    Updater updater(off);
    updater.startAutoCheck();
    test::awaitTask(updater.check(true));
    // Events are processed so that an automatic check queued by startAutoCheck would have run
    // before the request list is checked.
    QCoreApplication::processEvents();
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(updater.hint(), UpdateTexts::usePackageManager);
}

void TestUpdater::relaunchOnlyWhenReady()
{
    QStringList started;
    Updater::Setup withRelaunch = setup();
    // The hook records the program it would start instead of starting it.
    withRelaunch.relaunch = [&started](const QString &program) { started.append(program); };
    Updater updater(withRelaunch);
    // Nothing has been downloaded or installed, so relaunch() does not call the hook.
    updater.relaunch();
    QVERIFY(started.isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
