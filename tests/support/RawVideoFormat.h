// The stream header and the 24-bit bitmap format of raw video, as the tests
// that drive the AVI writer directly declare them (24 frames a second).
#pragma once

#include <cstdint>

#include "capture/AviWriter.h"
#include "capture/RiffBuilder.h"

namespace testing_support {

// Frames of `width` x `height`, `imageSize` bytes each; false when the
// writer refuses the format.
inline bool SetRawVideoFormat(capture::AviWriter& writer, std::int32_t width, std::int32_t height,
                              std::uint32_t imageSize) {
  writer.SetStreamHeader(
      {.type = capture::FourCC('v', 'i', 'd', 's'), .scale = 1, .rate = 24, .frame = {0, 0, width, height}});
  std::uint8_t format[40] = {40};
  const auto put = [&format](int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) format[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(4, static_cast<std::uint32_t>(width));
  put(8, static_cast<std::uint32_t>(height));
  format[12] = 1;   // biPlanes
  format[14] = 24;  // biBitCount
  put(20, imageSize);
  return writer.SetFormat(format, sizeof format);
}

}  // namespace testing_support
