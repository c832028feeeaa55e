#pragma once

#include "panel/ReminderDetail.h"
#include "service/ReminderRecords.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace tokala {

class PanelEnvironment;

// What a list's reminder rows do, whether by mouse, keyboard or context menu: complete a reminder
// through the store, toggle its detail popup next to its row, and offer both in a menu. At most
// one detail is open per list; it belongs to the list's widget and goes with it.
class RowActions final : public QObject
{
    Q_OBJECT

public:
    // `owner` is the list: the popups are its children.
    RowActions(PanelEnvironment &environment, QWidget *owner);
    ~RowActions() override;
    Q_DISABLE_COPY_MOVE(RowActions)

    // Starts the store's `complete` for the reminder; its row goes at once.
    void complete(const Reminder &reminder);
    // Opens the detail of `reminder` beside `anchor` (global coordinates), or closes it when it is
    // the one open.
    void toggleDetail(const Reminder &reminder, const QRect &anchor);
    // Opens the menu of a reminder row at `position` (global): complete it ("标记完成" or
    // "完成本次，下次照常提醒"), or see its detail ("查看详情") beside `anchor`.
    void showMenu(const Reminder &reminder, const QRect &anchor, const QPoint &position);

    [[nodiscard]] ReminderDetail *detail() const { return m_detail.data(); }
    [[nodiscard]] QMenu *menu() const { return m_menu.data(); }
    // The id of the reminder whose detail is open; empty when none is.
    [[nodiscard]] QString openReminder() const;

    // After the list changed: the open detail stays while `stillShown` says its reminder is still
    // listed as it was, and closes otherwise.
    void keepDetailIf(const std::function<bool(const Reminder &)> &stillShown);
    // Closes the popups at once, without calling back into the list (which may be going away).
    void dropPopups();

Q_SIGNALS:
    // A detail opened or closed.
    void detailChanged();

private:
    void openDetail(const Reminder &reminder, const QRect &anchor);

    PanelEnvironment &m_environment;
    QWidget *m_owner = nullptr;
    QPointer<ReminderDetail> m_detail;
    QPointer<QMenu> m_menu;
};

} // namespace tokala
