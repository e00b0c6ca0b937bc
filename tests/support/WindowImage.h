// Reads what a window of the program shows, as 0xRRGGBB pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/Types.h"

namespace testing_support {

struct WindowImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

WindowImage ReadWindow(HWND window);
// Whether the window is mapped and all its ancestors are.
bool Viewable(HWND window);

}  // namespace testing_support
