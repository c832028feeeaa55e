/*
 * Builds the create request's draft for a quick-add line from a TimePhrase reading, storing the
 * chosen day as DayKey text in the config.
 */
#include "store/QuickAddDraft.h"

namespace tokala::QuickAddDraft {

ReminderDraft from(const TimePhrase::Reading &reading, const DayKey &today)
{
    ReminderDraft draft;
    draft.title = reading.title;
    draft.type = ReminderType::todo;
    // A reading with no day falls back to the caller's today.
    draft.config = {{ReminderConfigKeys::date, reading.day.value_or(today).text()}};
    draft.advanceDays = 0;
    draft.time = reading.time ? reading.time->toString(u"HH:mm") : QStringLiteral("09:00");
    draft.notification = {QStringLiteral("wechat")};
    return draft;
}

} // namespace tokala::QuickAddDraft
