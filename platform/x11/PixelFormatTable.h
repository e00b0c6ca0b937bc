// The pixel formats of the display, as GLX frame-buffer configurations.
#pragma once

#include <GL/glx.h>

#include "platform/winapi/Types.h"
#include "platform/x11/Private.h"

namespace platform {

struct PixelFormatEntry {
  PIXELFORMATDESCRIPTOR descriptor{};
  GLXFBConfig config = nullptr;  // null for a scripted format
  XVisualInfo visual{};
};

// Format number `format` (from 1), or null when there is no such format.
const PixelFormatEntry* PixelFormatAt(int format);

}  // namespace platform
