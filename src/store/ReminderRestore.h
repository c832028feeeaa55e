#pragma once

#include "service/ReminderRecords.h"
#include "store/MutationRules.h"

// Bringing back a reminder the user has just deleted: the service forgets a deleted reminder, so
// undoing the deletion creates it again with everything the user had chosen for it.
namespace tokala::ReminderRestore {

// A create request's draft with the reminder's title, kind, schedule, time, advance and channels.
// A reminder whose kind this program does not know comes back as a to-do.
[[nodiscard]] ReminderDraft draftOf(const Reminder &reminder);

} // namespace tokala::ReminderRestore
