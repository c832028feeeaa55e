#pragma once

#include "alerts/AlertAction.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tokala {

class AlertPanel;
class AuthStore;
class Notifications;
class ReminderStore;

// Carries out what the user chooses on a reminder's alert, on its desktop notification or on the
// floating panel: 完成 completes the reminder in the store, 稍后提醒 puts its alert off, and
// clicking the notification shows the reminder's detail in the program's panel. A reminder the
// store no longer has is left alone.
// Main thread only.
class AlertActions final : public QObject
{
    Q_OBJECT

public:
    struct Parts final {
        Notifications &notifications;
        AlertPanel &panel;
        ReminderStore &store;
        AuthStore &auth;
        // Brings the program's panel forward with this reminder's detail open.
        std::function<void(const QString &reminderId)> showReminder;
    };

    explicit AlertActions(Parts parts, QObject *parent = nullptr);
    ~AlertActions() override;
    Q_DISABLE_COPY_MOVE(AlertActions)

public Q_SLOTS:
    void perform(const QString &reminderId, const tokala::AlertAction &action);

private:
    Parts m_parts;
};

} // namespace tokala
