/*
 * Starts one measured program with an environment from environmentIn, sending its output to files
 * in its temporary home, and ends it on destruction. spin and waitFor run the event loop, so the
 * bench waits while Qt timers and network replies still proceed.
 */
#include "Subject.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <utility>

namespace tokala::bench {
namespace {

constexpr int quitLimitMs = 5'000;
// How many bytes from the end of standard error logTail returns.
constexpr qint64 logTailBytes = 2'000;

const char *const homeVariables[] = {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
    "XDG_DATA_HOME", "XDG_CACHE_HOME"};

// Nothing listens on port 9 of the loopback interface.
const std::pair<const char *, const char *> closedServices[] = {
    {"TOKALA_NTP_SERVERS", "127.0.0.1"},
    {"TOKALA_NTP_PORT", "9"},
    {"TOKALA_TIME_HTTPS_ORIGINS", "http://127.0.0.1:9,http://127.0.0.1:9"},
};

QProcessEnvironment environmentIn(const QString &home, const Surroundings &around)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : homeVariables) {
        // Each variable gets a folder named after it in lower case: XDG_CONFIG_HOME becomes
        // <home>/xdg_config_home.
        const QString folder = home + u'/' + QString::fromLatin1(variable).toLower();
        QDir().mkpath(folder);
        // Owner-only access.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    environment.insert(QStringLiteral("TOKALA_API_BASE"), around.apiBase);
    for (const auto &[name, value] : closedServices)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), around.platform);
    environment.insert(
        QStringLiteral("TOKALA_FIRST_PAINT_MARK"), home + QStringLiteral("/first-paint"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Keeps the machine's Wayland session from reaching the program, leaving QT_QPA_PLATFORM to
    // pick the display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

} // namespace

Subject::Subject(const QString &program, const QStringList &arguments, const Surroundings &around)
{
    m_process.setProcessEnvironment(environmentIn(m_home.path(), around));
    m_process.setStandardOutputFile(m_home.filePath(QStringLiteral("stdout")));
    m_process.setStandardErrorFile(m_home.filePath(QStringLiteral("stderr")));
    m_process.start(program, arguments);
    // A program that fails to start shows afterwards as not running through running().
    m_process.waitForStarted();
}

Subject::~Subject()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(quitLimitMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString Subject::markFile() const
{
    return m_home.filePath(QStringLiteral("first-paint"));
}

QString Subject::logTail() const
{
    QFile log(m_home.filePath(QStringLiteral("stderr")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Starts logTailBytes before the end: a 500-byte log is read whole, a 5000-byte one from byte
    // 3000.
    log.seek(std::max<qint64>(0, log.size() - logTailBytes));
    return QString::fromUtf8(log.readAll());
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &condition, int limitMs)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    look.start(20);
    // Skips the loop when the condition already holds; the last check after the deadline gives the
    // result.
    if (!condition())
        loop.exec();
    return condition();
}

} // namespace tokala::bench
