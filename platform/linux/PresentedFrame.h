// The frame a window last presented, kept from its GL back buffer just
// before the swap while its picture is being copied (recorded) or while the
// screen may not show all of it: whole whatever covers the window or however
// far it is off the screen, also while it is minimized, and exactly the frame
// presented even where a driver shows it some time after the swap returns. A
// window the screen shows whole and nobody copies from costs no read-back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/winapi/linux/GdiObjects.h"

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

// The sizes of the window a frame is kept for: its client area as the form
// wants it and the window's own as the window system last said.
struct FrameSizes {
  int clientWidth = 0, clientHeight = 0;
  int windowWidth = 0, windowHeight = 0;
};

struct PresentedFrame {
  bool copied = false;        // the window's picture was copied since the last swap
  FrameSizes sizes;           // of the window when the frame was kept
  int width = 0, height = 0;  // of the kept client area
  // 0x..RRGGBB (top byte not used), bottom row first. A bitmap that took
  // the whole picture shares its buffer; the next frame goes into the other.
  std::shared_ptr<std::vector<std::uint32_t>> pixels, spare;

  // Whether the frame about to be swapped is to be kept: the picture was
  // copied since the last swap, or `screenShowsAll` is false; and the window
  // has a client area to keep.
  bool Wanted(const FrameSizes& window, bool screenShowsAll) const;
  // Keeps the client area of the back buffer of the current GL context,
  // which draws into the window.
  void Keep(const FrameSizes& window);
  // Forgets what was kept; the next frame is kept only if it is wanted then.
  void Forget() { *this = {}; }
  // Copies a rectangle of the kept frame into `out` (rows `stride` pixels
  // apart, top row first); false, leaving `out` alone, when no frame of the
  // window's current sizes is kept or the rectangle leaves it. Either way the
  // copy asks for the next presented frame to be kept.
  bool Read(const FrameSizes& window, int x, int y, int width, int height, std::uint32_t* out, int stride);
  // Gives `bitmap`, of the window's client size, the whole kept frame without
  // copying it: the bitmap shares it until its pixels are wanted. False where
  // no frame of the window's current sizes is kept. Either way the next
  // presented frame is kept.
  bool Share(const FrameSizes& window, Bitmap& bitmap);

 private:
  bool KeptFor(const FrameSizes& window) const;
};

}  // namespace platform
