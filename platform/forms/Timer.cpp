// The timer component: ticks come through the application's loop.
#include <algorithm>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/forms/ExceptionGuard.h"
#include "platform/forms/Forms.h"
#include "platform/forms/TimerList.h"
#include "platform/forms/WindowSystem.h"

namespace platform {
namespace {

std::vector<TTimer*>& Timers() {
  static std::vector<TTimer*> timers;
  return timers;
}

bool Running(const TTimer* timer) { return timer->Enabled() && timer->Interval() > 0; }

// A tick of the system's timer for a live timer.
void SystemTick(const void* key) {
  const auto& live = Timers();
  const auto timer = std::find(live.begin(), live.end(), key);
  if (timer != live.end() && Running(*timer)) (*timer)->Fire();
}

}  // namespace

void RegisterTimer(TTimer* timer) { Timers().push_back(timer); }

void UnregisterTimer(TTimer* timer) { std::erase(Timers(), timer); }

std::uint64_t FireDueTimers(const bool& terminated) {
  // A handler may destroy timers, this one included: each is looked up again before it fires.
  const std::vector<TTimer*> timers = Timers();
  for (TTimer* timer : timers) {
    if (terminated) return 0;
    const auto& live = Timers();
    if (std::find(live.begin(), live.end(), timer) == live.end()) continue;
    if (Running(timer) && timer->DueAt() <= MonotonicMicroseconds()) timer->Fire();
  }
  std::uint64_t next = 0;
  for (TTimer* timer : Timers())
    if (Running(timer) && (next == 0 || timer->DueAt() < next)) next = timer->DueAt();
  return next;
}

}  // namespace platform

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  platform::RegisterTimer(this);
  Restart();
}

TTimer::~TTimer() {
  platform::StopSystemTimer(this);
  platform::UnregisterTimer(this);
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (value)
    Restart();
  else
    platform::StopSystemTimer(this);
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::Restart() {
  dueAt_ = platform::MonotonicMicroseconds() + 1000u * interval_;
  if (platform::Running(this))
    platform::StartSystemTimer(this, interval_, platform::SystemTick);
  else
    platform::StopSystemTimer(this);
}

void TTimer::Fire() {
  // The next tick is due one interval after this one; a late tick is not
  // made up for with a burst.
  dueAt_ = std::max(dueAt_ + 1000u * interval_, platform::MonotonicMicroseconds());
  platform::RunGuarded([this] {
    if (OnTimer) OnTimer(this);
  });
}
