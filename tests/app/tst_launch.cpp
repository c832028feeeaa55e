#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr int startupTimeoutMs = 30000;
// A second launch only connects, writes a few bytes and ends.
constexpr int handOverLimitMs = 5000;

const QString runningAgainLine = u"[app] 再次启动：显示已打开的窗口"_s;
const QString handedOverLine = u"[app] 嘟卡提醒已在运行，已请它显示窗口"_s;

// One instance of the real program, with its output collected as it comes.
class Launch final
{
public:
    explicit Launch(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(TOKALA_BINARY));
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
            [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.start();
    }

    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Q_DISABLE_COPY_MOVE(Launch)

    QProcess &process() { return m_process; }
    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }
    [[nodiscard]] QString errors()
    {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors;
    }

private:
    QProcess m_process;
    QString m_errors;
};
} // namespace

class TestLaunch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        // Every service the program calls points at a closed port on this machine.
        m_environment.insert(u"TOKALA_API_BASE"_s, u"http://127.0.0.1:9/mp/api"_s);
        m_environment.insert(u"TOKALA_NTP_SERVERS"_s, u"127.0.0.1"_s);
        m_environment.insert(u"TOKALA_NTP_PORT"_s, u"9"_s);
        m_environment.insert(
            u"TOKALA_TIME_HTTPS_ORIGINS"_s, u"http://127.0.0.1:9,http://127.0.0.1:9"_s);
        for (const QString &name :
            {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s})
            m_environment.remove(name);
    }

    void cleanup() { m_home.reset(); }

    void secondLaunchHandsOverAndEnds()
    {
        Launch first(m_environment);
        QVERIFY(first.process().waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), startupTimeoutMs);
        QVERIFY(first.running());

        Launch second(m_environment);
        QVERIFY2(second.process().waitForFinished(handOverLimitMs), qPrintable(second.errors()));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.process().exitCode() == 0, qPrintable(second.errors()));
        QVERIFY2(second.errors().contains(handedOverLine), qPrintable(second.errors()));

        // The running one heard it and carries on.
        QTRY_VERIFY2_WITH_TIMEOUT(first.errors().contains(runningAgainLine),
            qPrintable(first.errors()), startupTimeoutMs);
        QTest::qWait(300);
        QVERIFY2(first.running(), qPrintable(first.errors()));

        first.process().terminate();
        QVERIFY(first.process().waitForFinished(startupTimeoutMs));
    }

    // A killed program leaves its socket file behind; the next launch takes the place over.
    void launchAfterACrashTakesOver()
    {
        {
            Launch crashed(m_environment);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), startupTimeoutMs);
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(startupTimeoutMs));
        }
        QVERIFY(QFileInfo::exists(socketPath()));
        QVERIFY(!acceptsConnections());

        Launch next(m_environment);
        QTRY_VERIFY_WITH_TIMEOUT(acceptsConnections(), startupTimeoutMs);
        QVERIFY(next.running());

        Launch again(m_environment);
        QVERIFY(again.process().waitForFinished(handOverLimitMs));
        QVERIFY2(again.process().exitCode() == 0, qPrintable(again.errors()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            next.errors().contains(runningAgainLine), qPrintable(next.errors()), startupTimeoutMs);
        QVERIFY(next.running());
    }

    // Two launches at the same moment: one runs on, the other hands over to it and ends.
    void simultaneousLaunchesLeaveOneRunning()
    {
        Launch one(m_environment);
        Launch other(m_environment);
        QVERIFY(one.process().waitForStarted());
        QVERIFY(other.process().waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!one.running() || !other.running(), startupTimeoutMs);

        Launch &ended = one.running() ? other : one;
        Launch &survivor = one.running() ? one : other;
        QCOMPARE(ended.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(ended.process().exitCode() == 0, qPrintable(ended.errors()));
        QVERIFY2(ended.errors().contains(handedOverLine), qPrintable(ended.errors()));
        QTRY_VERIFY2_WITH_TIMEOUT(survivor.errors().contains(runningAgainLine),
            qPrintable(survivor.errors()), startupTimeoutMs);
        QVERIFY(survivor.running());
    }

private:
    [[nodiscard]] QString runtimeDir() const { return m_home->filePath(u"run"_s); }
    [[nodiscard]] QString socketPath() const { return runtimeDir() + u"/tokala.sock"_s; }
    [[nodiscard]] bool acceptsConnections() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(100);
    }

    std::optional<QTemporaryDir> m_home;
    QProcessEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
