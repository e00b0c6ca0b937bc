// The window-system session: whether its display can be reached, and which
// window has the keyboard focus. Implemented in platform/x11/XConnection.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace platform {
// Whether the program can show windows: always, on Windows.
inline bool DisplayAvailable() { return true; }
}  // namespace platform
#else

#include "platform/winapi/Types.h"

namespace platform {
// Whether the X display named by $DISPLAY can be reached.
bool DisplayAvailable();
}  // namespace platform

// The form window that has the keyboard focus, as the focus events received
// so far tell; null when none has.
HWND GetFocus();

#endif  // _WIN32
