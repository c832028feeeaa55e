#pragma once

#include "alerts/MissedAlerts.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

class QAbstractButton;
class QVBoxLayout;

namespace tokala {

class PanelEnvironment;

// "错过的提醒" at the top of the panel: the alerts that came too late to be shown (the computer
// slept, or the program was not running), one row each, "title · HH:mm" in China Standard Time
// ("M月D日 HH:mm" when not today), latest first. 完成 ("missed.complete") completes the reminder in
// the store, 知道了 ("missed.dismiss") forgets the row; either takes the row away. The close
// button forgets them all. Hidden while the list is empty.
class MissedAlertsSection final : public QFrame
{
    Q_OBJECT

public:
    // At most this many rows fit without scrolling.
    static constexpr int visibleRows = 3;

    MissedAlertsSection(PanelEnvironment &environment, MissedAlerts &missed, QWidget *parent);
    ~MissedAlertsSection() override;
    Q_DISABLE_COPY_MOVE(MissedAlertsSection)

    // The list every panel of the program shows; set once at start-up. Without one, panels
    // have no such section.
    static void setProgramList(MissedAlerts *missed);
    [[nodiscard]] static MissedAlerts *programList();

    // The text of `alert`'s row, as seen at `now`.
    [[nodiscard]] static QString rowText(const MissedAlert &alert, const QDateTime &now);

    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }

private:
    void rebuild();
    [[nodiscard]] QWidget *buildRow(const MissedAlert &alert);
    void complete(const QString &reminderId);

    PanelEnvironment &m_environment;
    MissedAlerts &m_missed;
    QAbstractButton *m_close = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
};

} // namespace tokala
