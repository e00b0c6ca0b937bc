// A tick count the test sets, in place of the clock for as long as the
// object lives: the program's picture then depends on the test alone.
#pragma once

#include <cstdint>

#include "platform/base/SysUtils.h"

namespace testing_support {

class FixedTick {
 public:
  explicit FixedTick(std::uint32_t start) {
    now_ = start;
    platform::SetTickSource(&Now);
  }
  ~FixedTick() { platform::SetTickSource(nullptr); }
  FixedTick(const FixedTick&) = delete;
  FixedTick& operator=(const FixedTick&) = delete;

  void Set(std::uint32_t now) { now_ = now; }

 private:
  static std::uint32_t Now() { return now_; }
  static inline std::uint32_t now_ = 0;
};

}  // namespace testing_support
