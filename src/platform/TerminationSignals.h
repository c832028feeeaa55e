#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tokala {

// SIGTERM (the session ending, `kill`), SIGINT (Ctrl+C) and SIGHUP (the terminal closing) as
// events of the main thread instead of the end of the process, so that the program can quit the
// normal way: its files written, its windows closed, exit status 0. A second signal of the same
// kind, once the first has arrived, ends the process at once as it would without this.
//
// One instance at a time; it restores the default handling when destroyed.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // False when the signals could not be caught (they then end the process as before).
    [[nodiscard]] bool isActive() const { return m_notifier != nullptr; }

    // "SIGTERM", "SIGINT", "SIGHUP".
    [[nodiscard]] static QString name(int signal);

Q_SIGNALS:
    void received(int signal);

private:
    void readPending();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tokala
