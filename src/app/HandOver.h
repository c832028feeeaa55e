#pragma once

#include "app/SingleInstance.h"

#include <QString>

#include <memory>

namespace tokala {

// Starts `program` as the next running instance of this program (after an update, the new
// version). The single-instance socket is given up first, so that the new process becomes the
// running one instead of asking this one to show itself; the caller then quits. When the program
// cannot be started, the socket is taken again and this process goes on as before.
[[nodiscard]] bool handOver(std::unique_ptr<SingleInstance> &instance, const QString &program);

} // namespace tokala
