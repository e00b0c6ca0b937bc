// Headless weston for tests (its desktop shell, which draws no window
// decorations, so programs draw their own), and a screenshot of its output.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/HeadlessCompositor.h"

namespace testing_support {

class WestonServer : public HeadlessCompositor {
 public:
  static constexpr int kWidth = 1024, kHeight = 768;
  // Starts weston and points WAYLAND_DISPLAY at it, with DISPLAY unset.
  WestonServer();

  // The output below weston's panel as R, G, B bytes, row by row, kWidth
  // pixels a row; empty where weston would not take one.
  std::vector<std::uint8_t> Screenshot();
};

}  // namespace testing_support
