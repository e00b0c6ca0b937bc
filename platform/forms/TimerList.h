// The timers that take part in the application's loop: every live timer.
#pragma once

#include <cstdint>

class TTimer;

namespace platform {

void RegisterTimer(TTimer* timer);
void UnregisterTimer(TTimer* timer);
// Fires every timer that is due, stopping early once `terminated` is set;
// returns the earliest next due time (monotonic microseconds), or 0.
std::uint64_t FireDueTimers(const bool& terminated);

}  // namespace platform
