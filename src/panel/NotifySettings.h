#pragma once

#include "panel/AnchoredPopup.h"
#include "panel/PanelEnvironment.h"
#include "platform/AlertSettings.h"
#include "platform/LaunchAtLogin.h"
#include "platform/UserDefaults.h"

#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tokala {

// "提醒设置", in a popup over the footer's gear: the alert switches (desktop notification, sound,
// the floating panel and how long it stays, with a sample), launch at login, a test notification
// and the count of scheduled alerts, the program's version, and signing out or quitting.
//
// The switches read and write the settings store under the keys the alerts read on every use, so
// a change counts from the next alert on.
class NotifySettings final : public AnchoredPopup
{
    Q_OBJECT

public:
    // The alerts' settings keys and their defaults.
    inline static const QString kEnabled = AlertSettings::enabledKey;
    inline static const QString kSound = AlertSettings::soundKey;
    inline static const QString kPanel = AlertSettings::panelKey;
    inline static const QString kPanelSeconds = AlertSettings::panelSecondsKey;
    static constexpr int defaultSeconds = AlertSettings::defaultPanelSeconds;
    inline static const QList<int> secondsChoices {5, 10, 20, 30, 60};

    struct Setup final {
        ProgramActions actions;
        // Signs the user out; runs before the popup closes.
        std::function<void()> logout;
        std::function<UserDefaults()> defaults = &UserDefaults::standard;
        std::function<LaunchAtLogin::Setup()> launchAtLogin = &LaunchAtLogin::standardSetup;
    };

    NotifySettings(Setup setup, QWidget *parent);
    ~NotifySettings() override;
    Q_DISABLE_COPY_MOVE(NotifySettings)

    // "10 秒".
    [[nodiscard]] static QString secondsText(int seconds);
    // "已排 3 条".
    [[nodiscard]] static QString pendingText(int pending);
    // The running program's version.
    [[nodiscard]] static QString version();

    // The seconds chosen in the menu.
    [[nodiscard]] int seconds() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *addSwitch(QVBoxLayout &column, const QString &text, const QString &name);
    void bindSetting(QCheckBox *box, const QString &key);
    void addSeconds(QVBoxLayout &column);
    void addTests(QVBoxLayout &column);
    void addUpdate(QVBoxLayout &column);
    void addAccount(QVBoxLayout &column);
    void tryPanel() const;
    void refreshPending();

    Setup m_setup;
    std::unique_ptr<LaunchAtLogin> m_launch;
    QComboBox *m_seconds = nullptr;
    QLabel *m_pending = nullptr;
};

} // namespace tokala
