// The pixel formats of the display, as GLX frame-buffer configurations.
#pragma once

#include <GL/glx.h>

#include <vector>

#include "platform/winapi/Types.h"
#include "platform/x11/ConfigAttributes.h"
#include "platform/x11/Private.h"

namespace platform::x11 {

struct PixelFormatEntry {
  PIXELFORMATDESCRIPTOR descriptor{};
  GLXFBConfig config = nullptr;  // null for a scripted format
  XVisualInfo visual{};
};

// The window-capable configurations of the display's default screen that
// have a visual, in GLX's order. Each is described from the server's reply
// where it is there, else (and with no `server`) by asking GLX one attribute
// at a time.
std::vector<PixelFormatEntry> DescribeFormats(Display* display, ServerConfigs* server);

// Format number `format` (from 1), or null when there is no such format.
const PixelFormatEntry* PixelFormatAt(int format);

}  // namespace platform::x11
