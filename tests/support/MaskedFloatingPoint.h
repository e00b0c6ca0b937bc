// What start-up's control word gives, checked after it: every exception
// masked, so that dividing by zero, overflowing and invalid operations give
// their masked results (no fault), in double, float and (on x86, through the
// x87 unit, which a 32-bit build also uses for double) long double; and on
// x86 the x87 word 0x133F read back and SSE's six exceptions masked.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace testing_support {

inline void ExpectTheProgramsControlWord() {
  volatile double zero = 0.0, big = DBL_MAX;
  EXPECT_TRUE(std::isinf(1.0 / zero));
  EXPECT_TRUE(std::isinf(big * 10.0));
  EXPECT_TRUE(std::isnan(zero / zero));
  volatile float zeroF = 0.0f;
  EXPECT_TRUE(std::isinf(1.0f / zeroF));
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t controlWord = 0;
  asm volatile("fnstcw %0" : "=m"(controlWord));
  EXPECT_EQ(controlWord & ~0x40, 0x133F);  // bit 6 is reserved and reads as 1
  std::uint32_t mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  EXPECT_EQ(mxcsr & 0x1F80u, 0x1F80u);  // the six exception masks
  volatile long double zeroL = 0.0L, bigL = LDBL_MAX;
  EXPECT_TRUE(std::isinf(1.0L / zeroL));
  EXPECT_TRUE(std::isinf(bigL * 10.0L));
  EXPECT_TRUE(std::isnan(zeroL / zeroL));
#endif
}

}  // namespace testing_support
