// Reading what a window shows.
#pragma once

#include <cstdint>

#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform::x11 {

// Reads a rectangle of the window's client area as 0x00RRGGBB pixels into
// `out` (rows `stride` pixels apart). Parts of the rectangle that are off the
// screen come out black. Returns false, leaving `out` alone, when the window
// is not shown on the screen at all (unmapped or minimized).
bool ReadWindowArea(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride);

}  // namespace platform::x11
