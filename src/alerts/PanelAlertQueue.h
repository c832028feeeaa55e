#pragma once

#include "alerts/AlertStateFile.h"
#include "alerts/WallClockTimer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

namespace tokala {

// One floating alert panel waiting for its instant.
struct PanelAlert final {
    QDateTime instant; // UTC
    QString title;
    QString subtitle;
    int seconds = 0; // how long the panel stays
    QString reminderId; // empty for an alert of no reminder (files of earlier versions)

    bool operator==(const PanelAlert &) const = default;
};

// The alert panels to open at their instants, kept in a file like the notification queue, so
// that they still open after a restart of the program. Each one is armed on a wall-clock timer;
// one that falls due more than `lateLimit` late (the program was not running, or the computer
// slept through its instant) is not opened but reported as missed. Main thread only.
class PanelAlertQueue final : public QObject
{
    Q_OBJECT

public:
    struct Setup final {
        QString stateFile;
        std::chrono::milliseconds recheckPeriod = WallClockTimer::defaultRecheckPeriod;
        std::chrono::milliseconds lateLimit {std::chrono::minutes(10)};
    };

    // As many as the notification queue restores; a damaged or foreign file cannot flood the
    // screen with panels.
    static constexpr qsizetype restoredLimit = 64;

    // Loads and arms the saved panels.
    explicit PanelAlertQueue(Setup setup, QObject *parent = nullptr);
    ~PanelAlertQueue() override;
    Q_DISABLE_COPY_MOVE(PanelAlertQueue)

    // Replaces every waiting panel with `alerts` in one step, on disk too.
    void replace(const QList<PanelAlert> &alerts);
    // The panels still to open, in the order they were given.
    [[nodiscard]] QList<PanelAlert> pending() const;
    [[nodiscard]] int pendingCount() const { return int(m_armed.size()); }

    // Takes out at once every panel whose instant has passed, opened or missed, as its timer
    // would: what falls due must not be lost to a replacement that comes before the timer.
    void settleDue();

public Q_SLOTS:
    // Measures the wall clock again for every timer (after a wake from sleep).
    void recheck();

Q_SIGNALS:
    // A panel fell due: the alert panel should show this for `seconds`.
    void due(const QString &title, const QString &subtitle, int seconds, const QString &reminderId);
    // `alert` fell due and left the queue; `inTime`: `due` opens it, else it came too late.
    void settled(const tokala::PanelAlert &alert, bool inTime);

private:
    struct Armed final {
        PanelAlert alert;
        QPointer<WallClockTimer> timer;
    };

    void load();
    void save() const;
    void arm(const PanelAlert &alert);
    void disarmAll();
    void fired(WallClockTimer *timer);

    Setup m_setup;
    AlertStateFile m_stateFile;
    QList<Armed> m_armed;
};

} // namespace tokala
