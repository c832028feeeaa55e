#pragma once

#include <QObject>

namespace tokala {

// The one local copy of the user's reminders, shared by every view (see Shared::store()).
// Main-thread only.
class ReminderStore final : public QObject
{
    Q_OBJECT

public:
    explicit ReminderStore(QObject *parent = nullptr);
    ~ReminderStore() override;
    Q_DISABLE_COPY_MOVE(ReminderStore)
};

} // namespace tokala
