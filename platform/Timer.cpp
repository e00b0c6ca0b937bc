// The timer component: ticks come through the application's loop.
#include <algorithm>

#include "platform/EventLoop.h"
#include "platform/ExceptionGuard.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  platform::RegisterTimer(this);
  Restart();
}

TTimer::~TTimer() { platform::UnregisterTimer(this); }

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (value) Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::Restart() { dueAt_ = platform::MonotonicMicroseconds() + 1000u * interval_; }

void TTimer::Fire() {
  // The next tick is due one interval after this one; a late tick is not
  // made up for with a burst.
  dueAt_ = std::max(dueAt_ + 1000u * interval_, platform::MonotonicMicroseconds());
  platform::RunGuarded([this] {
    if (OnTimer) OnTimer(this);
  });
}
