// The X side of the application's loop: X events to the windows they
// concern, and the wait for the next event or wake-up.
#pragma once

#include <cstdint>

#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform {

// Hands every queued X event to the owner of the window it concerns.
void DispatchPendingEvents();
// Waits for X events, or for `wakeFd` to become readable (when not -1),
// until `until` (monotonic microseconds; 0: no limit).
void WaitForEvents(std::uint64_t until, int wakeFd);

}  // namespace platform
