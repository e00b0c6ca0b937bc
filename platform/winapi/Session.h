// The window that has the keyboard focus, as the stand-in's window system
// tells it (the system's own GetFocus on Windows). Implemented in
// platform/x11/XConnection.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/winapi/Types.h"

// The form window that has the keyboard focus, as the focus events received
// so far tell; null when none has.
HWND GetFocus();

#endif  // _WIN32
