// The X11 window system's table of calls.
#include "platform/linux/WindowSystemCalls.h"
#include "platform/x11/Window.h"

namespace platform::x11 {

TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS()

const WindowSystemCalls& Calls() {
  static const WindowSystemCalls calls = TEXTURE_DEMO_WINDOW_SYSTEM_TABLE();
  return calls;
}

}  // namespace platform::x11
