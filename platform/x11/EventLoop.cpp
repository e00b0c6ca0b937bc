// The X side of the application's loop: X events to the windows they
// concern, and the wait for the next event or wake-up.
#include <poll.h>

#include "platform/base/CloseSignals.h"
#include "platform/base/SysUtils.h"
#include "platform/linux/Keyboard.h"
#include "platform/x11/TopLevelWindow.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {
namespace {

// The modifier keys of an X event's state field.
KeyModifiers ModifiersOf(unsigned state) {
  return {.shift = (state & ShiftMask) != 0, .alt = (state & Mod1Mask) != 0, .ctrl = (state & ControlMask) != 0};
}

// Keys, clicks and the close command, which the forms do not take while a
// box is up.

bool IsInput(const XEvent& event) {
  return event.type == KeyPress || event.type == ButtonPress || event.type == ButtonRelease || IsCloseCommand(event);
}

void Dispatch(Display* display, XEvent& event) {
  for (auto& [xid, handle] : X().boxes)
    if (xid == event.xany.window) return handle(event);
  Window* window = WindowOfXid(event.xany.window);
  if (!window || (!X().boxes.empty() && IsInput(event))) return;
  if (IsCloseCommand(event)) {
    window->owner->CloseCommand();
    return;
  }
  switch (event.type) {
    case KeyPress: {
      const WORD key = VirtualKey(XLookupKeysym(&event.xkey, 0));
      if (key) window->owner->KeyDown(key, ModifiersOf(event.xkey.state));
      break;
    }
    case FocusIn: SetFocusedXid(event.xfocus.window); break;
    case FocusOut:
      if (FocusedWindow() == window) SetFocusedXid(0);
      break;
    case ConfigureNotify:
      window->width = event.xconfigure.width;
      window->height = event.xconfigure.height;
      window->withinScreen = LiesWithinScreen(display, window->xid, window->width, window->height);
      break;
    case MapNotify:
      FocusWhenMapped(display, event.xmap.window);
      window->withinScreen = LiesWithinScreen(display, window->xid, window->width, window->height);
      break;
    case UnmapNotify: window->unobscured = false; break;
    case VisibilityNotify:
      // A compositor's windows count as unobscured whatever covers them: the
      // screen is then read from the window's own pixmap, which holds it all.
      window->unobscured = event.xvisibility.state == VisibilityUnobscured;
      break;
    default: break;
  }
}

}  // namespace

void DispatchPendingEvents() {
  Display* display = XDisplay();
  if (!display) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Dispatch(display, event);
  }
}

void WaitForEvents(std::uint64_t until, const CloseSignals& signals) {
  const int wakeFd = static_cast<int>(signals.Waitable());
  const std::uint64_t now = MonotonicMicroseconds();
  const std::uint64_t wait = until > now ? until - now : 0;
  const timespec timeout{static_cast<time_t>(wait / 1000000u), static_cast<long>(wait % 1000000u) * 1000};
  Display* display = XDisplay();
  if (display) {
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0) return;
  }
  pollfd fds[2] = {{display ? ConnectionNumber(display) : -1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  ppoll(fds, 2, until == 0 ? nullptr : &timeout, nullptr);
}

void SetModalLoop(ModalLoop loop) { X().modalLoop = std::move(loop); }

bool EventsCanCome() { return XDisplay() != nullptr; }

}  // namespace platform::x11
