#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace tokala::bench {

// Where the programs under measurement are pointed: the stand-in service for the reminders and
// closed ports of this machine for the clock's time sources, so that nothing leaves it.
struct Surroundings final {
    QString apiBase;
    QString platform; // QT_QPA_PLATFORM: "offscreen" or "xcb"
};

// One start of a program under measurement, in a home of its own (HOME and the XDG folders in a
// fresh temporary folder), its output kept in files there. Ended when it goes: asked to quit,
// then killed when it does not within a few seconds.
class Subject final
{
public:
    Subject(const QString &program, const QStringList &arguments, const Surroundings &around);
    ~Subject();
    Q_DISABLE_COPY_MOVE(Subject)

    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // The file its first paint is marked in (TOKALA_FIRST_PAINT_MARK).
    [[nodiscard]] QString markFile() const;
    // The end of what it wrote to standard error, for a failure's report.
    [[nodiscard]] QString logTail() const;

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// Runs the event loop for `ms` milliseconds.
void spin(int ms);
// Runs the event loop until `condition` holds (looked at every 20 ms); false when it still does
// not after `limitMs`.
[[nodiscard]] bool waitFor(const std::function<bool()> &condition, int limitMs);

} // namespace tokala::bench
