// The one X connection of the process, its atoms and its error handler.
//
#pragma once

#include <X11/Xlib.h>

#include <functional>

#include "platform/forms/WindowSystem.h"
#include "platform/x11/Private.h"

namespace platform::x11 {

struct Window;

// The display named by $DISPLAY, opened on first use; null when there is none.
Display* XDisplay();

// SetConnectionLostHandler (WindowSystem.h): when the connection to the
// server breaks (the session ends, the server dies), the handler runs once,
// then the process ends with status 1 and one line on standard error.

// The atoms the layer uses, interned once when the display opens.
struct XAtomTable {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom utf8String;
  Atom netWmName;
  Atom netWmWindowType;
  Atom netWmWindowTypeDialog;
  Atom netWmWindowTypeNormal;
  Atom netWmPid;
  Atom netWmIcon;
  Atom netWmState;
  Atom netWmStateFullscreen;
  Atom netSupportingWmCheck;
  Atom motifWmHints;
  Atom messageText;  // a dialog's text, for assistive and test tools
};
// Valid only while XDisplay() is not null.
const XAtomTable& XAtoms();

// The forms' windows by their X ids, and the one with the keyboard focus
// as focus events tell (null when none has it).
void RegisterWindow(Window& window);
void ForgetWindow(::Window xid);
Window* WindowOfXid(::Window xid);
void SetFocusedXid(::Window xid);
Window* FocusedWindow();

// The last X error the layer's handler absorbed (error_code 0: none yet).
// With TEXTURE_DEMO_X_ERRORS set in the environment, the handler also prints
// the server's text for each error on standard error.
const XErrorEvent& LastXError();

// Tells whether requests made while it lives failed. Every X error is
// absorbed by the layer's handler, so a failed request (reading an unmapped
// window, say) never ends the program; the trap only reports it.
class XErrorTrap {
 public:
  XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits until the server has answered every request made so far, then
  // tells whether any of those made under the trap failed.
  [[nodiscard]] bool SyncFailed();

 private:
  unsigned long firstSerial_;
};

}  // namespace platform::x11
