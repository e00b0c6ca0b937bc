// The frame a window last presented, kept from its GL back buffer just
// before the swap: whole whatever covers the window or however far it is off
// the screen, also while it is minimized, and exactly the frame presented
// even where a driver shows it some time after the swap returns. Internal to
// the platform layer.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Window;

struct PresentedFrame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x..RRGGBB (top byte not used), bottom row first
};

// Keeps the back buffer of the current GL context when it draws into the
// window; otherwise forgets what was kept, as the window shows something else.
void KeepFrameBeforeSwap(Window& window);
// Copies a rectangle of the kept frame into `out` (rows `stride` pixels
// apart, top row first); false, leaving `out` alone, when no frame of the
// window's current size is kept or the rectangle leaves it.
bool ReadPresentedFrame(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride);

}  // namespace platform
