#include "platform/base/SysUtils.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

namespace {
std::uint32_t (*tickSource)() = nullptr;

}  // namespace

std::uint64_t MonotonicMilliseconds() { return MonotonicMicroseconds() / 1000u; }

std::uint32_t GetTickCount() { return tickSource ? tickSource() : static_cast<std::uint32_t>(MonotonicMilliseconds()); }

void SetTickSource(std::uint32_t (*source)()) { tickSource = source; }

void SetFPUControlWord(std::uint16_t controlWord) {
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fclex\n\tfldcw %0" : : "m"(controlWord));
  // MXCSR: the six masks sit at bits 7-12, rounding at bits 13-14; the x87
  // word has them at bits 0-5 and 10-11.
  unsigned mxcsr = _mm_getcsr() & ~0x7FBFu;  // clear masks, rounding, flags
  mxcsr |= (controlWord & 0x3Fu) << 7;
  mxcsr |= ((controlWord >> 10) & 0x3u) << 13;
  _mm_setcsr(mxcsr);
#else
  // Other processors: every exception masked, rounding to nearest.
  (void)controlWord;
  fedisableexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#endif
}

}  // namespace platform
