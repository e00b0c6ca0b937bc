// The clock, the executable's path and the standard output on Windows.
#include "platform/base/SysUtils.h"

#include <windows.h>

#include <cstdio>

#include "platform/base/win32/Utf16.h"

namespace platform {

std::uint64_t MonotonicMicroseconds() {
  // The frequency is fixed while the system runs, so it is asked once.
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER ticks{};
    QueryPerformanceFrequency(&ticks);
    return static_cast<std::uint64_t>(ticks.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
  // Taking whole seconds off first keeps the multiplication from overflowing after a long uptime:
  // at 10000000 ticks a second, 25000000 ticks give 2000000 + 500000.
  return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

std::string ExePath() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A path too long for the buffer returns the buffer's size, so it is treated as a failure and
  // gives an empty string, not a truncated path.
  path.resize(n < path.size() ? n : 0);
  return Utf8(path);
}

std::string ExeDirectory() {
  const std::string path = ExePath();
  return path.substr(0, path.find_last_of("\\/") + 1);
}

bool StandardOutputAvailable() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) return true;  // a file or a pipe
  // Joining the console does not connect the C streams, so both are reopened on it; without a
  // parent console the result is false.
  return AttachConsole(ATTACH_PARENT_PROCESS) && std::freopen("CONOUT$", "w", stdout) &&
         std::freopen("CONOUT$", "w", stderr);
}

}  // namespace platform
