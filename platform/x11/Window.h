// What stands behind a window handle on X11, and what a window tells the
// object it belongs to.
#pragma once

#include <X11/Xlib.h>

#include "platform/linux/PresentedFrame.h"
#include "platform/linux/Window.h"
#include "platform/winapi/Types.h"
#include "platform/x11/Private.h"

namespace platform::x11 {

struct Window : platform::Window {
  ~Window() override { Destroy(); }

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
  // The sizes a kept frame is checked against.
  FrameSizes Sizes() const { return {clientWidth, clientHeight, width, height}; }
  // Makes the X window anew with another visual, keeping everything else.
  void Recreate(Visual* newVisual, int newDepth);
  // Destroys the X window and its colormap, if there are any.
  void Destroy();
};

// The X11 record behind a window handle (only X11 makes records while it is
// the system in use).
inline Window& Own(platform::Window& window) { return static_cast<Window&>(window); }
inline Window* Own(HWND window) { return static_cast<Window*>(window); }

}  // namespace platform::x11
