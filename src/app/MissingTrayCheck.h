#pragma once

#include "platform/UserDefaults.h"

#include <QLatin1StringView>
#include <QObject>

#include <chrono>
#include <functional>

namespace tokala {

// The one-time warning that the desktop shows no system tray, so the bell icon — and with it the
// popover — can never appear. Checked once per launch, a little after start, so that a tray host
// that is still coming up gets the chance to; shown at most once per user, which the
// `notchWarned` setting remembers. Main thread only.
class MissingTrayCheck final : public QObject
{
    Q_OBJECT

public:
    using Availability = std::function<bool()>;
    using Presenter = std::function<void()>;

    static constexpr std::chrono::milliseconds checkDelay {1500};
    static constexpr QLatin1StringView warnedKey {"notchWarned"};

    struct Options final {
        // Whether a system tray is there to hold the icon.
        Availability trayAvailable = [] { return true; };
        // Shows the warning without waiting for it to be dismissed.
        Presenter present = [] {};
        std::function<UserDefaults()> defaults = &UserDefaults::standard;
        std::chrono::milliseconds delay = checkDelay;
    };

    explicit MissingTrayCheck(Options options, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MissingTrayCheck)

    // Runs the check once, `delay` from now; later calls do nothing.
    void schedule();
    [[nodiscard]] bool isScheduled() const { return m_scheduled; }

    // The check itself. True when it showed the warning: no tray, and never warned before (the
    // setting is written before the warning shows).
    bool checkNow();

private:
    Options m_options;
    bool m_scheduled = false;
};

} // namespace tokala
