#include "store/ReminderStore.h"

namespace tokala {

ReminderStore::ReminderStore(QObject *parent)
    : QObject(parent)
{ }

ReminderStore::~ReminderStore() = default;

} // namespace tokala
