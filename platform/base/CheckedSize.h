// Size arithmetic on numbers from outside (file headers, callers): products
// that must fit the 32-bit fields and counters they end up in.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// a x b x c when the product fits in 32 bits; nothing when it does not.
constexpr std::optional<std::uint32_t> CheckedSize32(std::uint64_t a, std::uint64_t b = 1, std::uint64_t c = 1) {
  if (a != 0 && b > UINT32_MAX / a) return std::nullopt;
  const std::uint64_t ab = a * b;
  if (c != 0 && ab > UINT32_MAX / c) return std::nullopt;
  return static_cast<std::uint32_t>(ab * c);
}

}  // namespace platform
