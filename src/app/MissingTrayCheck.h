#pragma once

#include "platform/UserDefaults.h"
#include "util/Stopwatch.h"
#include "util/Timer.h"

#include <QLatin1StringView>
#include <QObject>

#include <chrono>
#include <functional>

namespace tokala {

// The one-time warning that the desktop shows no system tray, so the bell icon — and with it the
// popover — can never appear. At a desktop login the tray host often comes up seconds after this
// program, so the check looks first a little after start and then again every `retryInterval`;
// it warns only when no tray has appeared within `patience` of the first look, and stops as soon
// as one is there. Shown at most once per user, which the `notchWarned` setting remembers.
// Main thread only.
class MissingTrayCheck final : public QObject
{
    Q_OBJECT

public:
    using Availability = std::function<bool()>;
    using Presenter = std::function<void()>;

    static constexpr std::chrono::milliseconds checkDelay {1500};
    static constexpr std::chrono::milliseconds retryInterval {1500};
    static constexpr std::chrono::milliseconds patience {30'000};
    static constexpr QLatin1StringView warnedKey {"notchWarned"};

    struct Options final {
        // Whether a system tray is there to hold the icon.
        Availability trayAvailable = [] { return true; };
        // Shows the warning without waiting for it to be dismissed.
        Presenter present = [] {};
        std::function<UserDefaults()> defaults = &UserDefaults::standard;
        std::chrono::milliseconds delay = checkDelay; // until the first look
        std::chrono::milliseconds retry = retryInterval; // between later looks
        std::chrono::milliseconds patience = MissingTrayCheck::patience; // from the first look
    };

    explicit MissingTrayCheck(Options options, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MissingTrayCheck)

    // Starts looking, `delay` from now; later calls do nothing.
    void schedule();
    [[nodiscard]] bool isScheduled() const { return m_scheduled; }
    // Still looking for a tray.
    [[nodiscard]] bool isWaiting() const { return m_looks.isActive(); }

    // The final check. True when it showed the warning: no tray, and never warned before (the
    // setting is written before the warning shows).
    bool checkNow();

private:
    void look();

    Options m_options;
    Timer m_looks;
    Stopwatch m_sinceFirstLook;
    bool m_scheduled = false;
};

} // namespace tokala
