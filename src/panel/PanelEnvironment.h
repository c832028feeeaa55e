#pragma once

#include "ui/WindowId.h"

#include <functional>

namespace tokala {

class AuthStore;
class ReminderStore;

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

    void setWindowOpener(WindowOpener opener) { m_openWindow = std::move(opener); }
    // Opens the window of that scene; nothing happens until an opener is set.
    void openWindow(WindowId id) const
    {
        if (m_openWindow)
            m_openWindow(id);
    }

private:
    AuthStore &m_auth;
    ReminderStore &m_store;
    WindowOpener m_openWindow;
};

} // namespace tokala
