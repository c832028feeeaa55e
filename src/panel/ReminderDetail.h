#pragma once

#include "service/ReminderRecords.h"

#include <QFrame>

class QPushButton;
class QStackedWidget;

namespace tokala {

class PanelEnvironment;

namespace PopupPlacement {

// The top-left corner, in global coordinates, for a popup of `size` beside `anchor`: centred
// under it, or over it when there is room above but not below, else on the side with more room.
// It stays inside `window` (the part of it on `screen`) when it fits there, and inside `screen`
// otherwise; a popup larger than that starts at its top-left corner. An empty `screen` (none
// known) leaves only the window.
[[nodiscard]] QPoint place(
    QSize size, const QRect &anchor, const QRect &window, const QRect &screen);

} // namespace PopupPlacement

// The detail of one reminder, in a popup next to its row: the kind and title, when it is due
// next, and the actions "编辑" and "删除这条提醒". Deleting asks once more ("确认删除"); editing
// hands the reminder to the new-reminder window and closes the popup.
class ReminderDetail final : public QFrame
{
    Q_OBJECT

public:
    // The popup deletes itself when it closes.
    ReminderDetail(Reminder item, PanelEnvironment &environment, QWidget *parent);
    ~ReminderDetail() override;
    Q_DISABLE_COPY_MOVE(ReminderDetail)

    [[nodiscard]] const Reminder &item() const { return m_item; }
    [[nodiscard]] bool confirming() const { return m_confirming; }
    [[nodiscard]] bool saving() const { return m_saving; }

    // Shows the popup below `anchor` (global coordinates; above it when there is no room below),
    // inside the window it belongs to, or the screen when the window is too small for it.
    void showNear(const QRect &anchor);

Q_SIGNALS:
    // The popup has closed, by an action or by a click outside it.
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildTitle();
    QWidget *buildFields();
    QWidget *buildActions();
    QWidget *buildConfirmation();

    void edit();
    void setConfirming(bool confirming);
    void confirmDelete();

    Reminder m_item;
    PanelEnvironment &m_environment;
    QStackedWidget *m_actions = nullptr;
    QWidget *m_normalActions = nullptr;
    QWidget *m_confirmActions = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_confirming = false;
    bool m_saving = false;
};

} // namespace tokala
