// Little-endian fields appended to a file's bytes, as the Windows formats
// the generators write (icons, bitmaps) store them.
#pragma once

#include <cstdint>
#include <vector>

namespace little_endian {

inline void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace little_endian
