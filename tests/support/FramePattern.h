// The picture of frame k used by the recording tests: every pixel follows
// from (x, y, k), so a decoded frame can be checked pixel by pixel.
#pragma once

#include <cstdint>

namespace testing_support {

// A colour 0x00BBGGRR.
inline std::uint32_t PatternColour(int x, int y, int frame) {
  const auto r = static_cast<std::uint32_t>((x * 3 + frame * 7) & 0xFF);
  const auto g = static_cast<std::uint32_t>((y * 5 + frame * 11) & 0xFF);
  const auto b = static_cast<std::uint32_t>((x + y + frame * 13) & 0xFF);
  return b << 16 | g << 8 | r;
}

}  // namespace testing_support
