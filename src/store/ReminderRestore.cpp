/*
 * Maps a stored reminder onto a create draft for undoing a deletion, converting its config through
 * JSON into the draft's variant map.
 */
#include "store/ReminderRestore.h"

#include <QJsonObject>

namespace tokala::ReminderRestore {

ReminderDraft draftOf(const Reminder &reminder)
{
    return {
        .title = reminder.title,
        .type = reminder.type.value_or(ReminderType::todo),
        .config = reminder.config.toJson().toVariantMap(),
        .advanceDays = reminder.advanceDays,
        .time = reminder.time,
        .notification = reminder.notification,
    };
}

} // namespace tokala::ReminderRestore
