// The row rule of device-independent bitmaps: a row holds `width` pixels of
// `bitsPerPixel` bits, padded to a whole number of 4-byte words.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The bytes of one row; nothing when they do not fit 32 bits.
constexpr std::optional<std::uint32_t> DibStride(std::uint32_t width, std::uint32_t bitsPerPixel) {
  const std::uint64_t stride = (std::uint64_t{width} * bitsPerPixel + 31) / 32 * 4;
  if (stride > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(stride);
}

}  // namespace platform
