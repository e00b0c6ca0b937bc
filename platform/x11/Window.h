// What stands behind a window handle, and what a window tells the object it
// belongs to.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/winapi/Types.h"
#include "platform/x11/Private.h"

namespace platform {

// The modifier keys held during a key event.
struct KeyModifiers {
  bool shift = false, alt = false, ctrl = false;
};

// The object a window belongs to (a form): told of the window manager's
// close command and of keys, and asked to make the window again.
class WindowOwner {
 public:
  virtual void CloseCommand() = 0;
  virtual void KeyDown(WORD key, KeyModifiers modifiers) = 0;
  // Makes the X window (after Destroy) with the owner's settings.
  virtual void MakeWindow() = 0;

 protected:
  ~WindowOwner() = default;
};

// The frame a window last presented, kept while its picture is being copied.
struct PresentedFrame {
  bool copied = false;                    // the window's picture was copied since the last swap
  int width = 0, height = 0;              // of the kept client area
  int windowWidth = 0, windowHeight = 0;  // of the window when it was kept
  std::vector<std::uint32_t> pixels;      // 0x..RRGGBB (top byte not used), bottom row first
};

struct Window {
  ::Window xid = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;              // as the X server last said
  int clientWidth = 0, clientHeight = 0;  // as the owner wants the client area
  Colormap colormap = 0;
  int pixelFormat = 0;  // 0 until SetPixelFormat
  bool shown = false;
  bool unobscured = false;    // mapped and covered by no other window, as the X server last said
  bool withinScreen = false;  // inside the screen's edges when last moved
  bool fullScreen = false;    // shown full screen by the window manager
  WindowOwner* owner = nullptr;
  PresentedFrame presented;  // what GL last presented in it

  // Whether the screen shows all that GL presents in the window.
  bool WhollyVisible() const { return unobscured && withinScreen; }
  // Makes the X window anew with another visual, keeping everything else.
  void Recreate(Visual* newVisual, int newDepth);
  // Destroys the X window and its colormap, if there are any.
  void Destroy();
};

}  // namespace platform
