// The pieces of the application's loop: X events to the forms, due timers,
// and the wait for whichever comes first. Internal to the platform layer.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

class TTimer;

namespace platform {

// Timers take part in the loop while they exist.
void RegisterTimer(TTimer* timer);
void UnregisterTimer(TTimer* timer);

// Hands every queued X event to the form whose window it concerns.
void DispatchPendingEvents();
// Fires every timer that is due, stopping early once `terminated` is set;
// returns the earliest next due time (monotonic microseconds), or 0.
std::uint64_t FireDueTimers(const bool& terminated);
// Waits for X events, or for `wakeFd` to become readable (when not -1),
// until `until` (monotonic microseconds; 0: no limit).
void WaitForEvents(std::uint64_t until, int wakeFd);

// The form window that last received the keyboard focus, as focus events
// tell; 0 when none has it.
::Window FocusedXWindow();

}  // namespace platform
