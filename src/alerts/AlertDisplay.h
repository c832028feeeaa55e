#pragma once

#include <QString>

namespace tokala {

// One alert as a display shows it.
struct AlertMessage final {
    QString title;
    QString body;
    // The alert asks for the sound. Each display makes its own decision: a desktop notification
    // plays it when asked and presented with sound, the floating panel follows the sound setting
    // at the moment it opens.
    bool sound = false;
    bool timeSensitive = false; // shown through "do not disturb"
    // How long it stays up; 0 leaves it to the display (the notification server's own timeout).
    int seconds = 0;
    // The reminder it is for; empty for any other alert (the test notification). An alert of a
    // reminder offers its actions (AlertAction) where the display can.
    QString reminderId;

    bool operator==(const AlertMessage &) const = default;
};

// Where a due alert is shown: the scheduling decides when, a display decides how. A display owns
// everything about the alert it shows, its sound and how long it stays.
class AlertDisplay
{
public:
    AlertDisplay() = default;
    virtual ~AlertDisplay() = default;
    Q_DISABLE_COPY_MOVE(AlertDisplay)

    // Shows `message`, replacing whatever this display showed before if it shows one at a time.
    virtual void show(const AlertMessage &message) = 0;
    // Takes down what this display shows, if it can.
    virtual void close() = 0;
};

} // namespace tokala
