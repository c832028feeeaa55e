#pragma once

#include "ui/WindowId.h"

namespace tokala {

class AuthStore;
class ReminderStore;

// The process-wide stores every window shares. Each is created on first use, exactly once, and
// lives until the process ends.
namespace Shared {

AuthStore &auth();
ReminderStore &store();

// The id of the main window's scene.
inline constexpr WindowId mainWindowID = WindowId::main;

} // namespace Shared
} // namespace tokala
