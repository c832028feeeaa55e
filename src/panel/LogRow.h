#pragma once

#include "service/AccountRecords.h"

#include <QFrame>

namespace tokala {

// One delivery of a reminder: its title, then when it went out (Beijing time) and over which
// channels, and which of them failed.
class LogRow final : public QFrame
{
    Q_OBJECT

public:
    explicit LogRow(const SendLog &log, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LogRow)
};

} // namespace tokala
