// Reads what a window of the program shows, as 0xRRGGBB pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/Types.h"

namespace testing_support {

struct WindowImage {
  // What At gives for a pixel the image does not hold (a window not yet
  // readable gives an empty image): no 0xRRGGBB pixel is the same.
  static constexpr std::uint32_t kOutside = 0xFF000000u;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    const bool inside = x >= 0 && y >= 0 && x < width && y < height &&
                        pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return inside ? pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                  : kOutside;
  }
};

WindowImage ReadWindow(HWND window);
// Whether the window is mapped and all its ancestors are.
bool Viewable(HWND window);

}  // namespace testing_support
