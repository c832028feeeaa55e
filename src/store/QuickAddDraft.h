#pragma once

#include "service/DayKey.h"
#include "store/MutationRules.h"
#include "store/TimePhrase.h"

namespace tokala::QuickAddDraft {

// The to-do a quick-add line becomes: on the day its words named, else `today`; at the time they
// named, else 09:00; titled with what is left of the line once the words are taken out. Sent over
// WeChat, with no advance notice.
[[nodiscard]] ReminderDraft from(const TimePhrase::Reading &reading, const DayKey &today);

} // namespace tokala::QuickAddDraft
