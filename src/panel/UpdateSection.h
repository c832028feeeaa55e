#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tokala {

namespace update {
class Updater;
}

// The settings card's update lines: the running version, the updater's status line and what to
// do about it ("检查更新", or "立即重启" once a new version is in place), and a hint when this
// copy is updated by the system's package manager. Follows the updater as it changes.
class UpdateSection final : public QWidget
{
    Q_OBJECT

public:
    // Without an updater the status stays "已是最新版" and nothing can be checked.
    UpdateSection(update::Updater *updater, QWidget *parent);
    Q_DISABLE_COPY_MOVE(UpdateSection)

private:
    void refresh();

    QPointer<update::Updater> m_updater;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_restart = nullptr;
};

} // namespace tokala
