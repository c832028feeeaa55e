#pragma once

#include "panel/PanelEnvironment.h"
#include "panel/PanelMode.h"
#include "service/DayKey.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace tokala {

class AccountGate;
class AuthStore;
class CompactBody;
class FullBody;
class PanelFooter;
class PanelHeader;
class ReminderStore;

// The main panel: the content of the main window and of the tray popup. Until the user is
// signed in it shows the login screen (a spinner while the stored login is being read); then
// the date and clock, the reminders, and the footer with the everyday actions. It does no
// network work itself: everything goes through the two stores.
//
// Each time the signed-in content appears it asks the store for a full refresh. A failed
// refresh replaces the body with "加载失败", the reason and "重试"; while the first refresh of
// an empty store runs, the body is a spinner.
class PanelView final : public QWidget
{
    Q_OBJECT

public:
    struct Layout final {
        bool compact = false; // the popup's layout: slim header, quick add, reminders by urgency
        bool inPopover = false; // the panel lives in the tray popup
    };
    using Mode = PanelMode;
    using WindowOpener = PanelEnvironment::WindowOpener;

    PanelView(AuthStore &auth, ReminderStore &store, Layout layout, QWidget *parent = nullptr);
    ~PanelView() override;
    Q_DISABLE_COPY_MOVE(PanelView)

    // How the panel opens the other windows ("newReminder", "dukaStore"); until it is set,
    // buttons that open a window do nothing.
    void setWindowOpener(WindowOpener opener);

    [[nodiscard]] Layout panelLayout() const { return m_layout; }
    [[nodiscard]] AccountGate *gate() const { return m_gate; }

    // The tab of the full layout (always calendar in the compact one).
    [[nodiscard]] Mode mode() const;
    void setMode(Mode mode);
    // The day the calendar tab shows: today in Beijing when the panel was made.
    [[nodiscard]] DayKey selectedDay() const;

    // Opens the detail of the reminder with this id beside the list, as a click on its row does;
    // false when the panel shows no list or the store has no such reminder.
    bool openDetail(const QString &reminderId);

    // Where the keyboard goes when the panel opens: the quick-add field of the signed-in popup;
    // nullptr when the panel has no such place (then the first control that takes the keyboard).
    [[nodiscard]] QWidget *initialFocus() const;

    // Popups the header and footer toggle.
    [[nodiscard]] bool showGrowth() const { return m_showGrowth; }
    [[nodiscard]] bool showMPQR() const { return m_showMPQR; }
    [[nodiscard]] bool showSettings() const;

Q_SIGNALS:
    // The footer's "打开主窗口", offered only in the tray popup (Layout::inPopover).
    void openMainWindowClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Return presses the button that has the keyboard, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildErrorPage();
    QWidget *buildLoadingPage();

    void showBodyState();
    void reload();

    PanelEnvironment m_environment;
    Layout m_layout;
    AccountGate *m_gate = nullptr;
    QWidget *m_content = nullptr;
    PanelHeader *m_header = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_loadingPage = nullptr;
    CompactBody *m_compactBody = nullptr;
    FullBody *m_fullBody = nullptr;
    PanelFooter *m_footer = nullptr;

    DayKey m_selectedDay;
    bool m_showGrowth = false;
    bool m_showMPQR = false;
};

} // namespace tokala
