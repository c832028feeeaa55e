#pragma once

#include "alerts/AlertDisplay.h"
#include "alerts/NotificationActions.h"
#include "alerts/NotificationServer.h"

#include <QFlags>
#include <QVariantMap>

#include <functional>

namespace tokala {

enum class PresentationOption { sound = 0x1, list = 0x2, banner = 0x4 };
Q_DECLARE_FLAGS(PresentationOptions, PresentationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PresentationOptions)

// Decides how a notification is presented while the program is the active application.
class NotificationCenterDelegate
{
public:
    NotificationCenterDelegate() = default;
    virtual ~NotificationCenterDelegate() = default;
    Q_DISABLE_COPY_MOVE(NotificationCenterDelegate)

    [[nodiscard]] virtual PresentationOptions willPresent(const AlertMessage &message) const = 0;
};

// Shows an alert as a desktop notification. The server keeps the notification from then on: how
// long it stays is the server's decision unless the message gives its seconds, and there is
// nothing to take down (`close`). The alert sound goes along as a file (or the sound theme's
// message sound) when the message asks for it and it is presented with sound. A reminder's
// notification carries the buttons of NotificationActions when the server shows buttons.
class DesktopNotificationDisplay final : public AlertDisplay
{
public:
    struct Setup final {
        // The alert sound as a file the server can play; empty when there is none.
        std::function<QString()> soundFile;
        // Whether the program is the active application right now.
        std::function<bool()> isFrontmost;
        // The buttons of a reminder's notification; none without.
        NotificationActions *actions = nullptr;
    };

    DesktopNotificationDisplay(NotificationServer server, Setup setup);
    Q_DISABLE_COPY_MOVE(DesktopNotificationDisplay)

    // duka.wav, copied from the program's resources to $XDG_CACHE_HOME/tokala/ when it is not
    // there yet (a notification server needs a file); empty when that fails.
    [[nodiscard]] static QString bundledSoundFile();
    [[nodiscard]] static bool applicationIsFrontmost();

    // Without a delegate, nothing is shown while the program is the active application.
    void setDelegate(const NotificationCenterDelegate *delegate) { m_delegate = delegate; }
    [[nodiscard]] const NotificationCenterDelegate *delegate() const { return m_delegate; }

    void show(const AlertMessage &message) override;
    void close() override { }

private:
    [[nodiscard]] PresentationOptions presentationOptions(const AlertMessage &message) const;
    [[nodiscard]] QVariantMap hints(const AlertMessage &message, PresentationOptions options) const;

    NotificationServer m_server;
    Setup m_setup;
    const NotificationCenterDelegate *m_delegate = nullptr;
};

} // namespace tokala
