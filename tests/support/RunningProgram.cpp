/*
 * Starts a program under test with a given environment and appends its standard error to a log as
 * it arrives. It kills the program on destruction if it still runs. pointServicesAtClosedPorts
 * fills an environment so the program's services go to port 9 on 127.0.0.1.
 */
#include "RunningProgram.h"

#include <csignal>

namespace tokala::test {

void pointServicesAtClosedPorts(QProcessEnvironment &environment)
{
    environment.insert(
        QStringLiteral("TOKALA_API_BASE"), QStringLiteral("http://127.0.0.1:9/mp/api"));
    environment.insert(QStringLiteral("TOKALA_NTP_SERVERS"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("TOKALA_NTP_PORT"), QStringLiteral("9"));
    environment.insert(QStringLiteral("TOKALA_TIME_HTTPS_ORIGINS"),
        QStringLiteral("http://127.0.0.1:9,http://127.0.0.1:9"));
}

RunningProgram::RunningProgram(const QString &program, const QProcessEnvironment &environment)
{
    // The environment has to be set before start for the child to receive it.
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
        [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
    m_process.start(program, QStringList());
}

RunningProgram::~RunningProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString RunningProgram::log()
{
    // Drains standard error not yet delivered through readyReadStandardError, so the log is
    // complete even if the event loop has not run.
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

void RunningProgram::send(int signal) const
{
    ::kill(pid_t(m_process.processId()), signal);
}

bool RunningProgram::endedNormally(int timeoutMs)
{
    // A crash, a nonzero exit code or a timeout each give false.
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

} // namespace tokala::test
