// What stands behind a form's window on Windows: the system's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/forms/WindowSystem.h"

namespace platform {

struct Window : FormWindowState {
  HWND hwnd = nullptr;
  DWORD style = WS_OVERLAPPEDWINDOW;  // as the form's border asks; a full-screen window is a popup meanwhile
  // The client area's picture as the window went to an icon, top row first;
  // a minimised window shows nothing else.
  std::vector<std::uint32_t> kept;
  int keptWidth = 0, keptHeight = 0;
};

// The form window behind a system window; null for any other.
Window* WindowOf(HWND hwnd);

// Keeps the picture the window shows, before it is minimised.
void KeepPicture(Window& window);

}  // namespace platform
