/*
 * Funnels the alert actions from both the desktop notifications and the floating panel into
 * perform, which shows, completes or snoozes the reminder named by its id.
 */
#include "app/AlertActions.h"

#include "alerts/AlertPanel.h"
#include "alerts/Notifications.h"
#include "store/ReminderStore.h"
#include "util/Detached.h"
#include "util/Logging.h"

namespace tokala {

AlertActions::AlertActions(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    connect(&m_parts.notifications, &Notifications::alertAction, this, &AlertActions::perform);
    connect(&m_parts.panel, &AlertPanel::alertAction, this, &AlertActions::perform);
}

AlertActions::~AlertActions() = default;

void AlertActions::perform(const QString &reminderId, const AlertAction &action)
{
    if (action.kind == AlertAction::Kind::open) {
        if (m_parts.showReminder)
            m_parts.showReminder(reminderId);
        return;
    }
    // Open is handled before this lookup, so it still works for a reminder the store no longer
    // has.
    const Reminder *reminder = m_parts.store.item(reminderId);
    if (!reminder) {
        qCInfo(lcApp).noquote() << QStringLiteral("提醒已不在列表里，忽略提醒上的操作");
        return;
    }
    // Every kind other than open and complete counts as a snooze of action.minutes. The
    // completion's result is handed to startDetached and not awaited.
    if (action.kind == AlertAction::Kind::complete)
        startDetached(m_parts.store.complete(*reminder, m_parts.auth));
    else
        m_parts.notifications.snooze(*reminder, action.minutes);
}

} // namespace tokala
