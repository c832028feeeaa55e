#pragma once

#include "service/ReminderRecords.h"

#include <QFrame>

namespace tokala {

// One completed reminder: a check, its title and its day, all muted; it has no actions.
class DoneRow final : public QFrame
{
    Q_OBJECT

public:
    explicit DoneRow(const Reminder &item, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(DoneRow)
};

} // namespace tokala
