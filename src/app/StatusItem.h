#pragma once

#include "app/BadgeLoop.h"

#include <QRect>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace tokala {

// The bell in the system tray. It shows the badge it is given and reports a click; what the click
// does is the delegate's business (AppDelegate::togglePopover). Its context menu, the way back to
// a closed main window on Linux desktops, offers "打开主窗口", "新建提醒" and "退出"; each only
// reports the choice.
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

    [[nodiscard]] QMenu &menu() const { return *m_menu; }

Q_SIGNALS:
    // A left click (or the host's primary activation).
    void clicked();
    // The context menu's choices.
    void openMainWindowChosen();
    void newReminderChosen();
    void quitChosen();

private:
    void buildMenu();

    Badge m_badge;
    std::unique_ptr<QMenu> m_menu; // a tray icon does not own its menu
};

} // namespace tokala
