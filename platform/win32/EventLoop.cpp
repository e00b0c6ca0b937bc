// The application's loop on Windows: messages to their windows, the wait
// for the next one or a close request, and the timers as the system's own.
#include <windows.h>

#include <map>

#include "platform/base/CloseSignals.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/WindowSystem.h"

namespace platform {
namespace {

struct SystemTimer {
  UINT_PTR id;
  void (*tick)(const void* key);
};

std::map<const void*, SystemTimer>& Timers() {
  static std::map<const void*, SystemTimer> timers;
  return timers;
}

void CALLBACK TimerTicked(HWND, UINT, UINT_PTR id, DWORD) {
  for (const auto& [key, timer] : Timers())
    if (timer.id == id) {
      const auto tick = timer.tick;
      tick(key);  // may stop or start timers: the map is not walked further
      return;
    }
}

}  // namespace

void DispatchPendingEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WaitForEvents(std::uint64_t until, const CloseSignals& signals) {
  DWORD timeout = INFINITE;
  if (until != 0) {
    const std::uint64_t now = MonotonicMicroseconds();
    timeout = until > now ? static_cast<DWORD>((until - now + 999) / 1000) : 0;
  }
  HANDLE event = reinterpret_cast<HANDLE>(signals.Waitable());
  MsgWaitForMultipleObjectsEx(event ? 1 : 0, event ? &event : nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool EventsCanCome() { return true; }

// Message boxes run the system's own loop, which delivers the timers' ticks.
void SetModalLoop(ModalLoop) {}

bool SystemTimers() { return true; }

void StartSystemTimer(const void* key, unsigned interval, void (*tick)(const void* key)) {
  auto& timers = Timers();
  const auto found = timers.find(key);
  const UINT_PTR id = SetTimer(nullptr, found == timers.end() ? 0 : found->second.id, interval, TimerTicked);
  if (id) timers[key] = {id, tick};
}

void StopSystemTimer(const void* key) {
  auto& timers = Timers();
  const auto found = timers.find(key);
  if (found == timers.end()) return;
  KillTimer(nullptr, found->second.id);
  timers.erase(found);
}

}  // namespace platform
