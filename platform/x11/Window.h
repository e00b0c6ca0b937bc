// What stands behind a window handle, and what a window tells the object it
// belongs to.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/WindowSystem.h"
#include "platform/winapi/Types.h"
#include "platform/x11/Private.h"

namespace platform {

// The frame a window last presented, kept while its picture is being copied.
struct PresentedFrame {
  bool copied = false;                    // the window's picture was copied since the last swap
  int width = 0, height = 0;              // of the kept client area
  int windowWidth = 0, windowHeight = 0;  // of the window when it was kept
  // 0x..RRGGBB (top byte not used), bottom row first. A bitmap that took
  // the whole picture shares its buffer; the next frame goes into the other.
  std::shared_ptr<std::vector<std::uint32_t>> pixels, spare;
};

struct Window : FormWindowState {
  ::Window xid = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;  // as the X server last said
  Colormap colormap = 0;
  int pixelFormat = 0;        // 0 until SetPixelFormat
  bool unobscured = false;    // mapped and covered by no other window, as the X server last said
  bool withinScreen = false;  // inside the screen's edges when last moved
  PresentedFrame presented;   // what GL last presented in it

  // Whether the screen shows all that GL presents in the window.
  bool WhollyVisible() const { return unobscured && withinScreen; }
  // Makes the X window anew with another visual, keeping everything else.
  void Recreate(Visual* newVisual, int newDepth);
  // Destroys the X window and its colormap, if there are any.
  void Destroy();
};

}  // namespace platform
