// The Wayland window system's table of calls.
#include "platform/linux/WindowSystemCalls.h"
#include "platform/wayland/FormWindow.h"

namespace platform::wayland {

TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS()

const WindowSystemCalls& Calls() {
  static const WindowSystemCalls calls = TEXTURE_DEMO_WINDOW_SYSTEM_TABLE();
  return calls;
}

}  // namespace platform::wayland
