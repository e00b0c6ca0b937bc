/*
 * Moves X events to forms and runs timers for the application's loop. A pass dispatches what is
 * queued, fires the due timers, and hands the due time that comes back to the wait as its limit.
 * The timer list and the focused window are shared state, changed by handlers and events while a
 * pass runs.
 */
#include "platform/EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/Forms.h"
#include "platform/Keyboard.h"
#include "platform/SysUtils.h"
#include "platform/TopLevelWindow.h"
#include "platform/Window.h"
#include "platform/XConnection.h"

namespace platform {
namespace {

::Window focusedXid = 0;

std::vector<TTimer*>& Timers() {
  static std::vector<TTimer*> timers;
  return timers;
}

bool Running(const TTimer* timer) { return timer->Enabled() && timer->Interval() > 0; }

void Dispatch(Display* display, XEvent& event) {
  // Events for a window that is no longer registered, such as one just destroyed, are dropped
  // here.
  TForm* form = FormOfXWindow(event.xany.window);
  if (!form) return;
  if (IsCloseCommand(event)) {
    form->Close();
    return;
  }
  switch (event.type) {
    case KeyPress: {
      // Index 0 is the unshifted keysym; the modifiers travel separately in the shift state.
      const WORD key = VirtualKey(XLookupKeysym(&event.xkey, 0));
      if (key) form->DoKeyDown(key, ShiftOf(event.xkey.state));
      break;
    }
    case FocusIn:
      focusedXid = event.xfocus.window;
      break;
    case FocusOut:
      // Cleared only for the recorded window, so a late FocusOut cannot erase the focus another
      // form has already gained.
      if (focusedXid == event.xfocus.window) focusedXid = 0;
      break;
    case ConfigureNotify:
      form->Handle()->width = event.xconfigure.width;
      form->Handle()->height = event.xconfigure.height;
      break;
    case MapNotify:
      FocusWhenMapped(display, event.xmap.window);
      break;
    default:
      break;
  }
}

}  // namespace

void RegisterTimer(TTimer* timer) { Timers().push_back(timer); }

void UnregisterTimer(TTimer* timer) { std::erase(Timers(), timer); }

void DispatchPendingEvents() {
  Display* display = XDisplay();
  if (!display) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Dispatch(display, event);
  }
}

std::uint64_t FireDueTimers(const bool& terminated) {
  // A handler may destroy timers, this one included: each is looked up again before it fires.
  const std::vector<TTimer*> timers = Timers();
  for (TTimer* timer : timers) {
    if (terminated) return 0;
    const auto& live = Timers();
    if (std::find(live.begin(), live.end(), timer) == live.end()) continue;
    if (Running(timer) && timer->DueAt() <= MonotonicMicroseconds()) timer->Fire();
  }
  // Worked out after the firing, so it sees the new due times and any timers the handlers added or
  // removed.
  std::uint64_t next = 0;
  for (TTimer* timer : Timers())
    if (Running(timer) && (next == 0 || timer->DueAt() < next)) next = timer->DueAt();
  return next;
}

void WaitForEvents(std::uint64_t until, int wakeFd) {
  const std::uint64_t now = MonotonicMicroseconds();
  const std::uint64_t wait = until > now ? until - now : 0;
  // A wait of 1500000 microseconds becomes 1 s and 500000000 ns; a time already past gives a zero
  // wait.
  const timespec timeout{static_cast<time_t>(wait / 1000000u), static_cast<long>(wait % 1000000u) * 1000};
  Display* display = XDisplay();
  if (display) {
    XFlush(display);
    // Events Xlib has already read no longer make the socket readable, so waiting now would leave
    // them unhandled.
    if (XEventsQueued(display, QueuedAlready) > 0) return;
  }
  // A descriptor of -1 is ignored by ppoll.
  pollfd fds[2] = {{display ? ConnectionNumber(display) : -1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  ppoll(fds, 2, until == 0 ? nullptr : &timeout, nullptr);
}

::Window FocusedXWindow() { return focusedXid; }

}  // namespace platform
