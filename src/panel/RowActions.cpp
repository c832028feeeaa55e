/*
 * Holds at most one detail popup and one context menu for a list, each in a QPointer so a popup
 * deleted elsewhere reads as null. toggleDetail closes whatever detail is open and opens a new one
 * only for a different reminder; the `dismissed` handler then clears `m_detail` and emits
 * `detailChanged`. The list calls keepDetailIf after its rows change, and dropPopups deletes both
 * popups without their signals reaching this object. Completing is handed to the store and left
 * running detached.
 */
#include "panel/RowActions.h"

#include "panel/PanelEnvironment.h"
#include "panel/PanelLabels.h"
#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"
#include "util/Detached.h"

#include <QMenu>

namespace tokala {

RowActions::RowActions(PanelEnvironment &environment, QWidget *owner)
    : QObject(owner)
    , m_environment(environment)
    , m_owner(owner)
{ }

RowActions::~RowActions()
{
    // The popups are children of the owner, so they are removed here before this object stops
    // answering their signals.
    dropPopups();
}

void RowActions::complete(const Reminder &reminder)
{
    startDetached(m_environment.store().complete(reminder, m_environment.auth()));
}

void RowActions::toggleDetail(const Reminder &reminder, const QRect &anchor)
{
    // Read before close(), so the answer does not depend on what closing does to `m_detail`.
    const bool same = m_detail && m_detail->item().id == reminder.id;
    if (m_detail)
        m_detail->close();
    if (!same)
        openDetail(reminder, anchor);
}

void RowActions::openDetail(const Reminder &reminder, const QRect &anchor)
{
    m_detail = new ReminderDetail(reminder, m_environment, m_owner);
    // The raw pointer is captured so that a late `dismissed` from an older detail is ignored: if A
    // is dismissed after B has opened, `m_detail` is B and stays.
    connect(m_detail, &ReminderDetail::dismissed, this, [this, detail = m_detail.data()] {
        // It deletes itself later; from now on it counts as gone.
        if (m_detail == detail) {
            m_detail = nullptr;
            Q_EMIT detailChanged();
        }
    });
    m_detail->showNear(anchor);
    // Emitted after showing, so listeners already see the new detail through detail() and
    // openReminder().
    Q_EMIT detailChanged();
}

void RowActions::showMenu(const Reminder &reminder, const QRect &anchor, const QPoint &position)
{
    // Only one menu at a time; each menu deletes itself on close through WA_DeleteOnClose.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(m_owner);
    m_menu->setObjectName(QStringLiteral("row.menu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *complete = m_menu->addAction(PanelLabels::completeTooltip(reminder.type));
    complete->setObjectName(QStringLiteral("row.menu.complete"));
    // The reminder is captured by value, so the action still works on its own copy if the list
    // changes while the menu is open.
    connect(complete, &QAction::triggered, this, [this, reminder] { this->complete(reminder); });
    QAction *detail = m_menu->addAction(QStringLiteral("查看详情"));
    detail->setObjectName(QStringLiteral("row.menu.detail"));
    connect(detail, &QAction::triggered, this, [this, reminder, anchor] {
        // Unlike toggleDetail, this never closes a detail of the same reminder that is already
        // open.
        if (!m_detail || m_detail->item().id != reminder.id)
            toggleDetail(reminder, anchor);
    });
    m_menu->popup(position);
}

QString RowActions::openReminder() const
{
    return m_detail ? m_detail->item().id : QString();
}

void RowActions::keepDetailIf(const std::function<bool(const Reminder &)> &stillShown)
{
    // A detail that is saving is kept even when its reminder no longer matches, so the save is not
    // cut short.
    if (m_detail && !m_detail->saving() && !stillShown(m_detail->item()))
        m_detail->close();
}

void RowActions::dropPopups()
{
    for (QWidget *popup :
        {static_cast<QWidget *>(m_detail.data()), static_cast<QWidget *>(m_menu.data())}) {
        if (popup) {
            // Disconnected first, so deleting the popup sends nothing back into this object, which
            // may be mid-destruction.
            disconnect(popup, nullptr, this, nullptr);
            delete popup;
        }
    }
}

} // namespace tokala
