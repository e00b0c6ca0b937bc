// The one X connection of the process and its error handler. Internal to the
// platform layer: nothing outside platform/ sees Xlib.
#pragma once

#include <X11/Xlib.h>

namespace platform {

// The display named by $DISPLAY, opened on first use; null when there is none.
Display* XDisplay();

// Absorbs X errors raised by the requests made while it lives, so that a
// failed request (reading an unmapped window, say) never ends the program.
class XErrorTrap {
 public:
  XErrorTrap();
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits for the server and tells whether any request failed meanwhile.
  bool Failed();

 private:
  unsigned long firstSerial_;
};

// Interned atom of the given name.
Atom XAtom(const char* name);

}  // namespace platform
