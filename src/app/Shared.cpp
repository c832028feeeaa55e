#include "app/Shared.h"

#include "account/AuthStore.h"
#include "alerts/Notifications.h"
#include "store/ReminderStore.h"
#include "update/Updater.h"
#include "util/Detached.h"

namespace tokala::Shared {

// Both stores are deliberately never destroyed: destructors running after QApplication has gone
// would touch a dead event loop, and the process ends without tearing anything down anyway.
// Function-local statics make the one-time creation thread-safe.

AuthStore &auth()
{
    static AuthStore *const instance = new AuthStore;
    return *instance;
}

ReminderStore &store()
{
    static ReminderStore *const instance = new ReminderStore(ReminderStore::Options {
        // After every refresh, and with nothing when the user signs out, the local alerts are
        // scheduled afresh from the reminders.
        .rescheduleAlerts =
            [](const QList<Reminder> &items) {
                startDetached(Notifications::shared().reschedule(items));
            },
        // The last synchronised data, shown at a start without the service.
        .offlineCachePath = OfflineCache::defaultPath(),
    });
    return *instance;
}

update::Updater &updater()
{
    static update::Updater *const instance = new update::Updater(update::Updater::standardSetup());
    return *instance;
}

} // namespace tokala::Shared
