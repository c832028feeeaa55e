#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tokala::test {

// Points every service the program calls (the reminder service, SNTP, the HTTPS time sources)
// at a closed port on this machine, so that nothing leaves it.
void pointServicesAtClosedPorts(QProcessEnvironment &environment);

// One run of a program under test (the real tokala), with its standard error collected as it
// comes. Killed when it goes out of scope while still running.
class RunningProgram final
{
public:
    RunningProgram(const QString &program, const QProcessEnvironment &environment);
    ~RunningProgram();
    Q_DISABLE_COPY_MOVE(RunningProgram)

    [[nodiscard]] QProcess &process() { return m_process; }
    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }
    // Everything written to standard error so far.
    [[nodiscard]] QString log();
    void send(int signal) const;
    // True when the program ended by itself within `timeoutMs`, with status 0.
    [[nodiscard]] bool endedNormally(int timeoutMs);

private:
    QProcess m_process;
    QString m_log;
};

} // namespace tokala::test
