/*
 * Keeps a copy of what a window presents and serves rectangles of it later. KeepFrameBeforeSwap
 * must run while the back buffer still holds the finished frame, since a swap leaves its contents
 * undefined. Both functions meet in window.presented, and an empty pixel vector there means that
 * nothing is kept.
 */
#include "platform/PresentedFrame.h"

#include <GL/glx.h>

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Window.h"

namespace platform {

void KeepFrameBeforeSwap(Window& window) {
  PresentedFrame& frame = window.presented;
  const int width = window.form ? window.form->ClientWidth() : 0;
  const int height = window.form ? window.form->ClientHeight() : 0;
  if (glXGetCurrentDrawable() != window.xid || width <= 0 || height <= 0) {
    // Emptying the frame makes ReadPresentedFrame return false instead of serving an outdated
    // picture.
    frame = {};
    return;
  }
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  GLint readBuffer = GL_BACK, packAlignment = 4;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glReadBuffer(GL_BACK);
  // Rows must be packed tightly: at alignment 8, a row 3 pixels wide would take 16 bytes, not 12,
  // and overrun the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // B, G, R, A bytes are 0xAARRGGBB words on this little-endian machine.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glReadBuffer(static_cast<GLenum>(readBuffer));
}

bool ReadPresentedFrame(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  const PresentedFrame& frame = window.presented;
  // After a resize the kept frame is refused until a frame of the new size is kept.
  if (!window.form || frame.width != window.form->ClientWidth() || frame.height != window.form->ClientHeight() ||
      frame.pixels.empty() || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > frame.width ||
      y + height > frame.height)
    return false;
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from =
        frame.pixels.data() + static_cast<std::ptrdiff_t>(frame.height - 1 - (y + row)) * frame.width + x;
    // Kept rows run bottom up: in a frame 100 high, y = 10 and row = 0 read kept row 89.
    std::copy_n(from, width, out + static_cast<std::ptrdiff_t>(row) * stride);
  }
  return true;
}

}  // namespace platform
