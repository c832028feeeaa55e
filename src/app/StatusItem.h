#pragma once

#include "app/BadgeLoop.h"

#include <QRect>
#include <QSystemTrayIcon>

namespace tokala {

// The bell in the system tray. It shows the badge it is given and reports a click; what the click
// does is the delegate's business (AppDelegate::togglePopover). No context menu: like the menu-bar
// item it stands for, it can be neither removed nor used to quit.
class StatusItem final : public QSystemTrayIcon
{
    Q_OBJECT

public:
    // Shows the plain bell at once.
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;
    Q_DISABLE_COPY_MOVE(StatusItem)

    // Changes the icon and tooltip; the same badge again changes nothing.
    void setBadge(const Badge &badge);
    [[nodiscard]] const Badge &badge() const { return m_badge; }

    // Where the popover hangs from: the icon's place on screen, or the mouse pointer when the
    // tray does not tell (StatusNotifierItem hosts never do).
    [[nodiscard]] QRect anchor() const;

Q_SIGNALS:
    // A left click (or the host's primary activation).
    void clicked();

private:
    Badge m_badge;
};

} // namespace tokala
