// The X side of the application's loop: X events to the windows they
// concern, and the wait for the next event or wake-up.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform {

// Hands every queued X event to the owner of the window it concerns.
void DispatchPendingEvents();
// Waits for X events, or for `wakeFd` to become readable (when not -1),
// until `until` (monotonic microseconds; 0: no limit).
void WaitForEvents(std::uint64_t until, int wakeFd);

// The loop that runs while a message box is up, as the platform's modal
// loops do: the application's own, until `dismissed` holds or the program
// ends. Meanwhile the box's events go to the box and the forms take no
// input. Without one (no application) a box handles only its own events.
using ModalLoop = std::function<void(const std::function<bool()>& dismissed)>;
void SetModalLoop(ModalLoop loop);

}  // namespace platform
