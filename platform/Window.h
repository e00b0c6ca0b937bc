// What stands behind a window handle. Internal to the platform layer.
#pragma once

#include <X11/Xlib.h>

#include "platform/PresentedFrame.h"
#include "platform/Types.h"

class TForm;

namespace platform {

struct Window {
  ::Window xid = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;  // as the X server last said
  Colormap colormap = 0;
  int pixelFormat = 0;  // 0 until SetPixelFormat
  bool shown = false;
  bool fullScreen = false;  // shown full screen by the window manager
  TForm* form = nullptr;
  PresentedFrame presented;  // what GL last presented in it

  // Makes the X window anew with another visual, keeping everything else.
  void Recreate(Visual* newVisual, int newDepth);
  // Destroys the X window and its colormap, if there are any.
  void Destroy();
};

// The form whose window has this X id, or null.
TForm* FormOfXWindow(::Window xid);

}  // namespace platform
