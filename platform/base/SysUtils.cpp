#include "platform/base/SysUtils.h"

#include <cfenv>

namespace platform {

namespace {
std::uint32_t (*tickSource)() = nullptr;

#if defined(__x86_64__) || defined(__i386__)
// Whether the processor has SSE's unit, whose control register is apart from
// the x87 word: every x86-64 processor, and most 32-bit ones.
bool HasSse() {
#ifdef __x86_64__
  return true;
#else
  return __builtin_cpu_supports("sse");
#endif
}
#endif

}  // namespace

std::uint64_t MonotonicMilliseconds() { return MonotonicMicroseconds() / 1000u; }

std::uint32_t GetTickCount() { return tickSource ? tickSource() : static_cast<std::uint32_t>(MonotonicMilliseconds()); }

void SetTickSource(std::uint32_t (*source)()) { tickSource = source; }

void SetFPUControlWord(std::uint16_t controlWord) {
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fclex\n\tfldcw %0" : : "m"(controlWord));
  if (HasSse()) {
    // MXCSR: the six masks sit at bits 7-12, rounding at bits 13-14; the x87
    // word has them at bits 0-5 and 10-11. (In assembly, so that a 32-bit
    // build needs no SSE code of its own.)
    unsigned mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr &= ~0x7FBFu;  // clear masks, rounding, flags
    mxcsr |= (controlWord & 0x3Fu) << 7;
    mxcsr |= ((controlWord >> 10) & 0x3u) << 13;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
#else
  // Other processors: every exception masked, rounding to nearest.
  (void)controlWord;
  fedisableexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#endif
}

}  // namespace platform
