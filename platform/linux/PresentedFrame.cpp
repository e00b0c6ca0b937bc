#include "platform/linux/PresentedFrame.h"

#include <GL/gl.h>

#include <algorithm>

namespace platform {

FrameReadCalls& FrameReadGL() {
  static FrameReadCalls calls{[](unsigned name, int* value) { glGetIntegerv(name, value); },
                              [](unsigned mode) { glReadBuffer(mode); },
                              [](unsigned name, int value) { glPixelStorei(name, value); },
                              [](int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
                                glReadPixels(x, y, width, height, format, type, pixels);
                              }};
  return calls;
}

bool PresentedFrame::Wanted(const FrameSizes& window, bool screenShowsAll) const {
  // Kept while the picture is copied, and while the screen does not show all
  // of it, so that a copy before the next swap (frame 0 of a recording) finds
  // the whole frame.
  return (copied || !screenShowsAll) && std::min(window.clientWidth, window.windowWidth) > 0 &&
         std::min(window.clientHeight, window.windowHeight) > 0;
}

void PresentedFrame::Keep(const FrameSizes& window) {
  copied = false;
  // The client area is the window's top left corner; GL counts rows from the bottom.
  width = std::min(window.clientWidth, window.windowWidth);
  height = std::min(window.clientHeight, window.windowHeight);
  sizes = window;
  // A bitmap still sharing the last frame keeps it.
  if (pixels.use_count() > 1) std::swap(pixels, spare);
  if (!pixels || pixels.use_count() > 1) pixels = std::make_shared<std::vector<std::uint32_t>>();
  pixels->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const FrameReadCalls& gl = FrameReadGL();
  int readBuffer = GL_BACK, packAlignment = 4;
  gl.getIntegerv(GL_READ_BUFFER, &readBuffer);
  gl.getIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  gl.readBuffer(GL_BACK);
  gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
  // B, G, R, A bytes are 0xAARRGGBB words on this little-endian machine.
  gl.readPixels(0, window.windowHeight - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
  gl.pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  gl.readBuffer(static_cast<unsigned>(readBuffer));
}

bool PresentedFrame::KeptFor(const FrameSizes& window) const {
  return pixels && width == window.clientWidth && height == window.clientHeight &&
         sizes.windowWidth == window.windowWidth && sizes.windowHeight == window.windowHeight;
}

bool PresentedFrame::Read(const FrameSizes& window, int x, int y, int readWidth, int readHeight, std::uint32_t* out,
                          int stride) {
  copied = true;
  if (!KeptFor(window) || x < 0 || y < 0 || readWidth <= 0 || readHeight <= 0 || x + readWidth > width ||
      y + readHeight > height)
    return false;
  for (int row = 0; row < readHeight; ++row) {
    const std::uint32_t* from = pixels->data() + static_cast<std::ptrdiff_t>(height - 1 - (y + row)) * width + x;
    std::copy_n(from, readWidth, out + static_cast<std::ptrdiff_t>(row) * stride);
  }
  return true;
}

bool PresentedFrame::Share(const FrameSizes& window, Bitmap& bitmap) {
  copied = true;
  if (!KeptFor(window) || bitmap.width != width || bitmap.height != height) return false;
  bitmap.bottomUp = pixels;
  bitmap.pixels.clear();
  return true;
}

}  // namespace platform
