#pragma once

#include "store/ReminderStore.h"
#include "ui/WindowId.h"

#include <QString>

#include <functional>

namespace tokala {

namespace update {
class Updater;
}

// What the settings card needs from parts of the program the panel cannot reach (the alerts and
// the application itself). The application sets them once at start-up; unset, they do nothing.
struct ProgramActions final {
    // Shows the floating alert panel with `title` and `subtitle` for `seconds`.
    std::function<void(const QString &title, const QString &subtitle, int seconds)> showAlertPanel;
    // Schedules a desktop notification that shows that notifications work.
    std::function<void()> sendTestNotification;
    // How many alerts are scheduled on this computer.
    std::function<int()> pendingCount;
    std::function<void()> quit;
    // The program's updater, which lives as long as the program; none in tests that need none.
    update::Updater *updater = nullptr;
};

// What every view inside the panel shares: the two stores and the way to open the program's
// other windows. The panel owns it; its rows and popups hold a
// reference, which their place inside the panel keeps valid.
class PanelEnvironment final
{
public:
    using WindowOpener = std::function<void(WindowId id)>;

    PanelEnvironment(AuthStore &auth, ReminderStore &store)
        : m_auth(auth)
        , m_store(store)
    { }
    Q_DISABLE_COPY_MOVE(PanelEnvironment)

    [[nodiscard]] AuthStore &auth() const { return m_auth; }
    [[nodiscard]] ReminderStore &store() const { return m_store; }

    // The program's actions, the same for every panel.
    [[nodiscard]] static const ProgramActions &programActions() { return sharedActions(); }
    static void setProgramActions(ProgramActions actions) { sharedActions() = std::move(actions); }

    void setWindowOpener(WindowOpener opener) { m_openWindow = std::move(opener); }
    // Opens the window of that scene; nothing happens until an opener is set. The new-reminder
    // window opens on a new reminder, even when it is open on one being edited.
    void openWindow(WindowId id) const
    {
        if (id == WindowId::newReminder)
            m_store.setEditTarget(std::nullopt);
        if (m_openWindow)
            m_openWindow(id);
    }
    // Opens the new-reminder window on `reminder`, to edit it.
    void editReminder(const Reminder &reminder) const
    {
        m_store.setEditTarget(reminder);
        if (m_openWindow)
            m_openWindow(WindowId::newReminder);
    }

private:
    [[nodiscard]] static ProgramActions &sharedActions()
    {
        static ProgramActions actions;
        return actions;
    }

    AuthStore &m_auth;
    ReminderStore &m_store;
    WindowOpener m_openWindow;
};

} // namespace tokala
