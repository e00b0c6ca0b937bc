// The session of the forms on Windows.
#include "platform/forms/WindowSystem.h"

namespace platform {

bool DisplayAvailable() { return true; }
std::string WindowSystemInUse() { return "Windows"; }
std::string NoDisplayReason() { return "no window system"; }

}  // namespace platform
