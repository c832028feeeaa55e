/*
 * Runs the built binary as separate processes, each in a fresh runtime, config and home folder.
 * They use the offscreen platform, closed service ports and no display or session bus. The tests
 * check from outside that a second launch hands over through the local socket and exits 0, that a
 * quick add is forwarded, that a stale socket left by a kill is taken over, and that two
 * simultaneous launches leave one running. Outcomes are read from log lines and exit status. init
 * builds the folder and environment before each test, and cleanup deletes them.
 */
#include "RunningProgram.h"

#include "app/SingleInstance.h"
#include "update/Updater.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tokala::test;

namespace {
// Generous limit for a full start of the program, also used when waiting for log lines and exits.
constexpr int startupTimeoutMs = 30000;
// A second launch only connects, writes a few bytes and ends.
constexpr int handOverLimitMs = 5000;

// Log lines the tests wait for, matched as substrings of a process's log output.
const QString runningAgainLine = u"[app] 再次启动：显示已打开的窗口"_s;
const QString handedOverLine = u"[app] 嘟卡提醒已在运行，已请它显示窗口"_s;
const QString quickAddLine = u"[app] 快速添加：打开面板"_s;
const QString quickAddHandedOverLine = u"[app] 嘟卡提醒已在运行，已请它打开快速添加"_s;

} // namespace

class TestLaunch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Creates new folders for every test. The runtime folder is made owner-only, as the XDG base
    // directory rules expect of XDG_RUNTIME_DIR.
    void init()
    {
        m_home.emplace();
        QVERIFY(m_home->isValid());
        for (const char *folder : {"run", "config", "home"})
            QVERIFY(QDir(m_home->path()).mkdir(QString::fromLatin1(folder)));
        QVERIFY(QFile::setPermissions(runtimeDir(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
        m_environment.insert(u"XDG_CONFIG_HOME"_s, m_home->filePath(u"config"_s));
        m_environment.insert(u"HOME"_s, m_home->filePath(u"home"_s));
        // Removing these variables keeps the child away from any desktop session, so only the
        // offscreen platform and the local socket are used.
        pointServicesAtClosedPorts(m_environment);
        for (const QString &name :
            {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s})
            m_environment.remove(name);
    }

    void cleanup() { m_home.reset(); }

    // The socket file appearing shows that the first program is listening; only then is the second
    // one started, so it must find it.
    void secondLaunchHandsOverAndEnds()
    {
        RunningProgram first(QStringLiteral(TOKALA_BINARY), m_environment);
        QVERIFY(first.process().waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), startupTimeoutMs);
        QVERIFY(first.running());

        RunningProgram second(QStringLiteral(TOKALA_BINARY), m_environment);
        // Finishing within 5 s shows that the second launch did not stay running as a second
        // instance.
        QVERIFY2(second.process().waitForFinished(handOverLimitMs), qPrintable(second.log()));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.process().exitCode() == 0, qPrintable(second.log()));
        QVERIFY2(second.log().contains(handedOverLine), qPrintable(second.log()));

        // The running one heard it and carries on: it hears the next request too.
        QTRY_VERIFY2_WITH_TIMEOUT(
            first.log().contains(runningAgainLine), qPrintable(first.log()), startupTimeoutMs);
        // activate sends what a second launch sends; a second runningAgainLine shows the first
        // instance keeps serving after its first connection.
        QVERIFY(activate());
        QTRY_VERIFY2_WITH_TIMEOUT(
            first.log().count(runningAgainLine) == 2, qPrintable(first.log()), startupTimeoutMs);
        QVERIFY2(first.running(), qPrintable(first.log()));

        first.process().terminate();
        QVERIFY(first.process().waitForFinished(startupTimeoutMs));
    }

    // `tokala --quick-add …` hands its text to the running program, which opens its quick add;
    // with nobody running it opens its own. A plain launch still only activates.
    void quickAddLaunch()
    {
        // A plain QProcess is used so the test can read its standard error directly.
        QProcess first;
        first.setProcessEnvironment(m_environment);
        first.start(QStringLiteral(TOKALA_BINARY), {u"--quick-add"_s, u"买牛奶"_s});
        QVERIFY(first.waitForStarted());
        QString log;
        // Appends to one string on every call, because each readAllStandardError call drains what
        // it returns, and counts are taken over the whole log.
        const auto firstLog = [&] {
            log += QString::fromUtf8(first.readAllStandardError());
            return log;
        };
        // Stops waiting early if the program exits, so a crash fails on the next check with its
        // log shown.
        QTRY_VERIFY_WITH_TIMEOUT(
            firstLog().contains(quickAddLine) || first.state() != QProcess::Running,
            startupTimeoutMs);
        QVERIFY2(first.state() == QProcess::Running, qPrintable(log));

        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(
            QStringLiteral(TOKALA_BINARY), {u"--quick-add"_s, u"明天下午3点"_s, u"交报告"_s});
        QVERIFY(second.waitForFinished(handOverLimitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString secondLog = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(secondLog.contains(quickAddHandedOverLine), qPrintable(secondLog));
        // The handed-over text makes the first process log its quick-add line a second time.
        QTRY_VERIFY2_WITH_TIMEOUT(
            firstLog().count(quickAddLine) == 2, qPrintable(log), startupTimeoutMs);

        QVERIFY(activate());
        QTRY_VERIFY2_WITH_TIMEOUT(
            firstLog().contains(runningAgainLine), qPrintable(log), startupTimeoutMs);
        // After a plain activation the count is still 2, so activating does not open quick add.
        QCOMPARE(log.count(quickAddLine), 2);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(startupTimeoutMs));
    }

    void versionNeedsNoDisplay()
    {
        QProcess program;
        // With an empty environment, --version must print and exit without a display, a session or
        // XDG folders.
        program.setProcessEnvironment(QProcessEnvironment()); // no display, no session
        program.start(QStringLiteral(TOKALA_BINARY), {QStringLiteral("--version")});
        QVERIFY(program.waitForFinished(startupTimeoutMs));
        QCOMPARE(program.exitCode(), 0);
        // The output must be exactly "tokala ", the updater's version and a newline.
        QCOMPARE(program.readAllStandardOutput(),
            QByteArray("tokala " + tokala::update::Updater::version().toUtf8() + '\n'));
    }

    // A killed program leaves its socket file behind; the next launch takes the place over.
    void launchAfterACrashTakesOver()
    {
        {
            RunningProgram crashed(QStringLiteral(TOKALA_BINARY), m_environment);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), startupTimeoutMs);
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(startupTimeoutMs));
        }
        // The kill leaves the socket file behind, but nothing listens on it.
        QVERIFY(QFileInfo::exists(socketPath()));
        QVERIFY(!acceptsConnections());

        RunningProgram next(QStringLiteral(TOKALA_BINARY), m_environment);
        // The next launch must listen on the same path, so it does not take the stale file for a
        // running instance.
        QTRY_VERIFY_WITH_TIMEOUT(acceptsConnections(), startupTimeoutMs);
        QVERIFY(next.running());

        // A third launch then hands over to the new instance and exits 0.
        RunningProgram again(QStringLiteral(TOKALA_BINARY), m_environment);
        QVERIFY(again.process().waitForFinished(handOverLimitMs));
        QVERIFY2(again.process().exitCode() == 0, qPrintable(again.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            next.log().contains(runningAgainLine), qPrintable(next.log()), startupTimeoutMs);
        QVERIFY(next.running());
    }

    // Two launches at the same moment: one runs on, the other hands over to it and ends.
    void simultaneousLaunchesLeaveOneRunning()
    {
        RunningProgram one(QStringLiteral(TOKALA_BINARY), m_environment);
        RunningProgram other(QStringLiteral(TOKALA_BINARY), m_environment);
        QVERIFY(one.process().waitForStarted());
        QVERIFY(other.process().waitForStarted());
        // Waits until one of the two has ended; which one ends is not fixed.
        QTRY_VERIFY_WITH_TIMEOUT(!one.running() || !other.running(), startupTimeoutMs);

        // Whichever process is still running is the survivor; the other one must have handed over
        // cleanly.
        RunningProgram &ended = one.running() ? other : one;
        RunningProgram &survivor = one.running() ? one : other;
        QCOMPARE(ended.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(ended.process().exitCode() == 0, qPrintable(ended.log()));
        QVERIFY2(ended.log().contains(handedOverLine), qPrintable(ended.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(survivor.log().contains(runningAgainLine),
            qPrintable(survivor.log()), startupTimeoutMs);
        QVERIFY(survivor.running());
    }

private:
    [[nodiscard]] QString runtimeDir() const { return m_home->filePath(u"run"_s); }
    [[nodiscard]] QString socketPath() const { return runtimeDir() + u"/tokala.sock"_s; }
    // Asks the running program to show its windows, as a second launch does.
    [[nodiscard]] bool activate() const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(handOverLimitMs))
            return false;
        // Writes the single-instance activation message and waits for it to be sent; returns false
        // if the connection or the write does not finish within 5 s.
        const QByteArrayView message = tokala::SingleInstance::activationMessage;
        socket.write(message.data(), message.size());
        const bool written = socket.waitForBytesWritten(handOverLimitMs);
        socket.disconnectFromServer();
        return written;
    }
    // A 100 ms connect probe: a socket file with no listener fails, and a live server connects.
    [[nodiscard]] bool acceptsConnections() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(100);
    }

    // Optional so that init can create a new temporary folder for each test and cleanup can delete
    // it before the next test.
    std::optional<QTemporaryDir> m_home;
    QProcessEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
