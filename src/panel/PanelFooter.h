#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;

namespace tokala {

class PanelEnvironment;

// The row of everyday actions at the bottom of the panel, left to right: new reminder
// ("footer.new"), refresh ("footer.refresh"), the mini-program entry ("footer.miniprogram"),
// the daily check-in ("footer.checkin", shown once the store knows the check-in state) and the
// settings ("footer.settings"). The mini-program entry and the settings only report their clicks.
class PanelFooter final : public QWidget
{
    Q_OBJECT

public:
    explicit PanelFooter(PanelEnvironment &environment, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PanelFooter)

    [[nodiscard]] QAbstractButton *settingsButton() const { return m_settings; }

Q_SIGNALS:
    void miniProgramClicked();
    void settingsClicked();

private:
    void showCheckin();
    void checkIn();

    PanelEnvironment &m_environment;
    QToolButton *m_checkin = nullptr;
    QAbstractButton *m_settings = nullptr;
};

} // namespace tokala
