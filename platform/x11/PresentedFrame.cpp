#include "platform/x11/PresentedFrame.h"

#include <GL/glx.h>

#include <algorithm>

#include "platform/x11/Window.h"
#include "platform/x11/XState.h"

namespace platform {

FrameReadCalls& FrameReadGL() {
  FrameReadCalls& calls = X().frameRead;
  if (!calls.readPixels)
    calls = {[](unsigned name, int* value) { glGetIntegerv(name, value); }, [](unsigned mode) { glReadBuffer(mode); },
             [](unsigned name, int value) { glPixelStorei(name, value); },
             [](int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
               glReadPixels(x, y, width, height, format, type, pixels);
             }};
  return calls;
}

void KeepFrameBeforeSwap(Window& window) {
  PresentedFrame& frame = window.presented;
  // The client area is the window's top left corner; GL counts rows from the bottom.
  const int width = std::min(window.clientWidth, window.width);
  const int height = std::min(window.clientHeight, window.height);
  // Kept while the picture is copied, and while the screen does not show all
  // of it, so that a copy before the next swap (frame 0 of a recording) finds
  // the whole frame.
  const bool wanted = frame.copied || !window.WhollyVisible();
  frame.copied = false;
  if (!wanted || width <= 0 || height <= 0 || glXGetCurrentDrawable() != window.xid) {
    frame = {};
    return;
  }
  frame.width = width;
  frame.height = height;
  frame.windowWidth = window.width;
  frame.windowHeight = window.height;
  // A bitmap still sharing the last frame keeps it.
  if (frame.pixels.use_count() > 1) std::swap(frame.pixels, frame.spare);
  if (!frame.pixels || frame.pixels.use_count() > 1) frame.pixels = std::make_shared<std::vector<std::uint32_t>>();
  frame.pixels->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const FrameReadCalls& gl = FrameReadGL();
  int readBuffer = GL_BACK, packAlignment = 4;
  gl.getIntegerv(GL_READ_BUFFER, &readBuffer);
  gl.getIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  gl.readBuffer(GL_BACK);
  gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
  // B, G, R, A bytes are 0xAARRGGBB words on this little-endian machine.
  gl.readPixels(0, window.height - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels->data());
  gl.pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  gl.readBuffer(static_cast<unsigned>(readBuffer));
}

bool ReadPresentedFrame(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  PresentedFrame& frame = window.presented;
  frame.copied = true;
  if (frame.width != window.clientWidth || frame.height != window.clientHeight || frame.windowWidth != window.width ||
      frame.windowHeight != window.height || !frame.pixels || x < 0 || y < 0 || width <= 0 || height <= 0 ||
      x + width > frame.width || y + height > frame.height)
    return false;
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from =
        frame.pixels->data() + static_cast<std::ptrdiff_t>(frame.height - 1 - (y + row)) * frame.width + x;
    std::copy_n(from, width, out + static_cast<std::ptrdiff_t>(row) * stride);
  }
  return true;
}

bool SharePresentedFrame(Window& window, Bitmap& bitmap) {
  PresentedFrame& frame = window.presented;
  frame.copied = true;
  if (!frame.pixels || frame.width != window.clientWidth || frame.height != window.clientHeight ||
      frame.windowWidth != window.width || frame.windowHeight != window.height || bitmap.width != frame.width ||
      bitmap.height != frame.height)
    return false;
  bitmap.bottomUp = frame.pixels;
  bitmap.pixels.clear();
  return true;
}

}  // namespace platform
