#pragma once

#include "util/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>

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

// Keeps the tray icon's badge current: reads the count and hands the badge on at once, then again
// after every period, until stopped. Main thread only.
class BadgeLoop final : public QObject
{
    Q_OBJECT

public:
    using CountSource = std::function<qsizetype()>;
    using Sink = std::function<void(const Badge &)>;

    static constexpr std::chrono::milliseconds refreshPeriod {1000};

    BadgeLoop(CountSource count, Sink show, std::chrono::milliseconds period = refreshPeriod,
        QObject *parent = nullptr);
    ~BadgeLoop() override;
    Q_DISABLE_COPY_MOVE(BadgeLoop)

    // Starts the loop; a loop already running is cancelled and replaced.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_task.has_value(); }

private:
    static QCoro::Task<> run(QPointer<BadgeLoop> self, CancelToken cancel);

    CountSource m_count;
    Sink m_show;
    std::chrono::milliseconds m_period = refreshPeriod;
    std::optional<CancelToken> m_task;
};

} // namespace tokala
