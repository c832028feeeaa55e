#pragma once

#include "ui/WindowId.h"

namespace tokala {

class AuthStore;
class ReminderStore;
namespace update {
class Updater;
}

// The process-wide stores every window shares, and the updater. Each is created on first use,
// exactly once, and lives until the process ends.
namespace Shared {

AuthStore &auth();
ReminderStore &store();
update::Updater &updater();

// The id of the main window's scene.
inline constexpr WindowId mainWindowID = WindowId::main;

} // namespace Shared
} // namespace tokala
