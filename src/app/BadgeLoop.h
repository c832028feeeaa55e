#pragma once

#include "alerts/WallClockTimer.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>

namespace tokala {

// The tray icon's look for a number of reminders left today: the symbol and the tooltip. The
// count itself is never drawn; it shows only in the tooltip.
struct Badge final {
    QString symbol;
    QString toolTip;

    friend bool operator==(const Badge &, const Badge &) = default;
};

inline constexpr QStringView plainBellSymbol {u"bell"};
inline constexpr QStringView badgedBellSymbol {u"bell.badge.fill"};
// The tray icon's name and its tooltip while nothing is left today.
inline constexpr QStringView statusItemTitle {u"嘟卡提醒"};

// A plain bell for nothing left (a negative count included), a badged one otherwise.
[[nodiscard]] Badge badgeFor(qsizetype todayCount);

// Keeps the tray icon's badge current without polling: it hands the badge on when started,
// whenever `refresh()` says the count may have changed (the store's reminders changed), and at
// each midnight in Beijing, when "today" moves on. In between nothing runs, so a program waiting
// in the tray is not woken by it. Main thread only.
class BadgeLoop final : public QObject
{
    Q_OBJECT

public:
    using CountSource = std::function<qsizetype()>;
    using Sink = std::function<void(const Badge &)>;

    BadgeLoop(CountSource count, Sink show, QObject *parent = nullptr);
    ~BadgeLoop() override;
    Q_DISABLE_COPY_MOVE(BadgeLoop)

    // Shows the badge now and follows the days from here; a second start does the same.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_midnight.isActive(); }

public Q_SLOTS:
    // Reads the count again and shows its badge; nothing while stopped.
    void refresh();
    // Compares the wall clock with the next midnight again (after a sleep or a clock change).
    void recheck() { m_midnight.recheck(); }

private:
    void showBadge();
    void armForNextMidnight();

    CountSource m_count;
    Sink m_show;
    WallClockTimer m_midnight;
};

} // namespace tokala
