// Display modes: listing them and switching between them.
// On Windows the system's own; elsewhere implemented in platform/x11/DisplaySettings.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/winapi/Types.h"

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;

// Mode number `modeNum` of the display (or the current one for
// ENUM_CURRENT_SETTINGS); FALSE when there is no such mode. `device` must be null.
BOOL EnumDisplaySettingsA(const char* device, DWORD modeNum, DEVMODEA* mode);
// Requests the members of `mode` that dmFields names; a null mode returns the
// display to the mode it had when the program started.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

namespace platform {

// The display-settings service behind the two calls above.
class DisplaySettings {
 public:
  virtual ~DisplaySettings() = default;
  virtual bool Mode(DWORD modeNum, DEVMODEA& mode) = 0;
  virtual LONG Change(const DEVMODEA* mode, DWORD flags) = 0;
};

// Puts another service in place (for tests); null brings back the real one.
void SetDisplaySettings(DisplaySettings* service);

}  // namespace platform

#endif  // _WIN32
