/*
 * Answers questions about the clock, the executable's path and the output streams from the
 * operating system, and sets the floating-point mode. The millisecond functions derive from
 * MonotonicMicroseconds, except that GetTickCount prefers an installed tick source.
 */
#include "platform/base/SysUtils.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/base/Utf16.h"
#else
#include <unistd.h>
#endif

#include <cfenv>
#include <cstdio>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

namespace {
std::uint32_t (*tickSource)() = nullptr;

}  // namespace

std::uint64_t MonotonicMicroseconds() {
#ifdef _WIN32
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER ticks{};
    QueryPerformanceFrequency(&ticks);
    return static_cast<std::uint64_t>(ticks.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
  // Whole seconds and the rest are scaled apart, because ticks * 1000000 could overflow 64 bits.
  // At 10000000 ticks a second, 25000000 ticks give 2000000 + 500000 microseconds.
  return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
#endif
}

std::uint64_t MonotonicMilliseconds() { return MonotonicMicroseconds() / 1000u; }

std::uint32_t GetTickCount() { return tickSource ? tickSource() : static_cast<std::uint32_t>(MonotonicMilliseconds()); }

void SetTickSource(std::uint32_t (*source)()) { tickSource = source; }

std::string ExePath() {
#ifdef _WIN32
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A result as long as the buffer means the path was cut, so it becomes empty rather than wrong.
  path.resize(n < path.size() ? n : 0);
  return Utf8(path);
#else
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  // readlink writes no terminator; the returned length alone marks the end.
  path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return path;
#endif
}

bool StandardOutputAvailable() {
#ifdef _WIN32
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) return true;  // a file or a pipe
  return AttachConsole(ATTACH_PARENT_PROCESS) && std::freopen("CONOUT$", "w", stdout) &&
         std::freopen("CONOUT$", "w", stderr);
#else
  return true;
#endif
}

std::string ExeDirectory() {
  const std::string path = ExePath();
#ifdef _WIN32
  return path.substr(0, path.find_last_of("\\/") + 1);
#else
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the directory is then empty.
  return path.substr(0, path.rfind('/') + 1);
#endif
}

void SetFPUControlWord(std::uint16_t controlWord) {
  // Flags are cleared before the load, since a pending exception that the new word unmasks would
  // trap at a following x87 instruction.
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fclex\n\tfldcw %0" : : "m"(controlWord));
  // MXCSR: the six masks sit at bits 7-12, rounding at bits 13-14; the x87
  // word has them at bits 0-5 and 10-11.
  unsigned mxcsr = _mm_getcsr() & ~0x7FBFu;  // clear masks, rounding, flags
  // For 0x027F the masks 0x3F become 0x1F80 and the rounding bits stay 0, which is to nearest.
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
