#pragma once

#include "service/AccountRecords.h"

#include <QFrame>
#include <QList>

namespace tokala {

// The public holidays and solar terms of the next few days ("节日 · 节气"), one line each with
// its name and its day. Object name "holidays".
class HolidayCard final : public QFrame
{
    Q_OBJECT

public:
    explicit HolidayCard(const QList<Holiday> &holidays, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(HolidayCard)
};

} // namespace tokala
