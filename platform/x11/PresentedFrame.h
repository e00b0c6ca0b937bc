// The frame a window last presented, kept from its GL back buffer just
// before the swap while its picture is being copied (recorded) or while the
// window is not wholly visible: whole whatever covers the window or however
// far it is off the screen, also while it is minimized, and exactly the frame
// presented even where a driver shows it some time after the swap returns. A
// wholly visible window nobody copies from costs no read-back: the screen
// shows its frame.
#pragma once

#include "platform/winapi/linux/GdiObjects.h"
#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform {

// The GL calls that keep a frame, linked from libGL; tests may put functions
// of their own in their place to see them.
struct FrameReadCalls {
  void (*getIntegerv)(unsigned name, int* value);
  void (*readBuffer)(unsigned mode);
  void (*pixelStorei)(unsigned name, int value);
  void (*readPixels)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
};
FrameReadCalls& FrameReadGL();

// When the window's picture was copied since the last swap, or the window is
// not wholly visible, keeps the client area of the back buffer of the current
// GL context drawing into it; otherwise forgets what was kept and reads
// nothing.
void KeepFrameBeforeSwap(Window& window);
// Copies a rectangle of the kept frame into `out` (rows `stride` pixels
// apart, top row first); false, leaving `out` alone, when no frame of the
// window's current size is kept or the rectangle leaves it. Either way the
// copy asks for the next presented frame to be kept.
bool ReadPresentedFrame(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride);
// Gives `bitmap`, of the window's client size, the whole kept frame without
// copying it: the bitmap shares it until its pixels are wanted. False where
// no frame of the window's current size is kept. Either way the next
// presented frame is kept.
bool SharePresentedFrame(Window& window, Bitmap& bitmap);

}  // namespace platform
