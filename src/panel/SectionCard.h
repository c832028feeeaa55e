#pragma once

#include "store/ReminderViews.h"

#include <QFrame>

namespace tokala {

class PanelEnvironment;

// One group of reminders on a card: its title in the group's accent colour, how many it holds,
// and a row for each reminder. Object name "section." + the group's id.
class SectionCard final : public QFrame
{
    Q_OBJECT

public:
    SectionCard(
        const ReminderGroup &group, PanelEnvironment &environment, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SectionCard)
};

} // namespace tokala
