// What stands behind a form's window on Windows: the system's window.
#pragma once

#include <windows.h>

#include "platform/forms/WindowSystem.h"

namespace platform {

struct Window : FormWindowState {
  HWND hwnd = nullptr;
  DWORD style = WS_OVERLAPPEDWINDOW;  // as the form's border asks; a full-screen window is a popup meanwhile
};

// The form window behind a system window; null for any other.
Window* WindowOf(HWND hwnd);

}  // namespace platform
