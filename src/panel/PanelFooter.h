#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace tokala {

class BeijingClock;
class MiniProgramQR;
class NotifySettings;
class PanelEnvironment;
class Spinner;

// The row of everyday actions at the bottom of the panel, left to right: new reminder
// ("footer.new"), refresh ("footer.refresh"), the way to the main window ("footer.mainWindow",
// only where the panel offers it: in the tray popup), the mini-program entry
// ("footer.miniprogram"), the daily check-in ("footer.checkin", shown once the store knows the
// check-in state) and the settings ("footer.settings"). The mini-program entry opens and closes the
// mini-program's QR code and reports its clicks; the main-window button and the settings only
// report theirs. The settings card "提醒设置" opens and closes beside the gear through
// `toggleSettingsCard`.
//
// While the store refreshes, a spinner turns in the refresh button; after a refresh that worked,
// "已更新 HH:mm" ("footer.updated", China time by `clock`) stands beside it. While the service
// cannot be reached, the store's "离线 · 上次同步 HH:mm" ("footer.offline") stands there instead.
class PanelFooter final : public QWidget
{
    Q_OBJECT

public:
    PanelFooter(PanelEnvironment &environment, BeijingClock &clock, QWidget *parent = nullptr);
    ~PanelFooter() override;
    Q_DISABLE_COPY_MOVE(PanelFooter)

    [[nodiscard]] QAbstractButton *settingsButton() const { return m_settings; }
    // The mini-program's QR code while it is open.
    [[nodiscard]] MiniProgramQR *miniProgramCode() const;
    // The settings card while it is open.
    [[nodiscard]] NotifySettings *settingsCard() const;

    // Whether the button to the main window shows (hidden until told).
    void setOffersMainWindow(bool offers);
    // Opens "提醒设置" beside the gear, or closes it when open.
    void toggleSettingsCard();

Q_SIGNALS:
    void openMainWindowClicked();
    void miniProgramClicked();
    void settingsClicked();

private:
    QAbstractButton *buildRefresh();
    void showCheckin();
    void checkIn();
    void loadingChanged(bool loading);
    void showLoading(bool loading);
    void refreshEnded();
    void showOffline(const QString &text);
    void toggleMiniProgramCode();

    PanelEnvironment &m_environment;
    BeijingClock &m_clock;
    QAbstractButton *m_refresh = nullptr;
    QIcon m_refreshIcon;
    Spinner *m_refreshing = nullptr;
    QLabel *m_updated = nullptr;
    QLabel *m_offline = nullptr;
    QAbstractButton *m_mainWindow = nullptr;
    QAbstractButton *m_miniProgram = nullptr;
    QPointer<MiniProgramQR> m_miniProgramCode;
    QToolButton *m_checkin = nullptr;
    QAbstractButton *m_settings = nullptr;
    QPointer<NotifySettings> m_settingsCard;
};

} // namespace tokala
