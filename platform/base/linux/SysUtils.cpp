// The clock, the executable's path and the standard output on Linux.
#include "platform/base/SysUtils.h"

#include <unistd.h>

#include <ctime>

namespace platform {

std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 2 s and 345678 ns give 2000345 microseconds.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::string ExePath() {
  std::string path(4096, '\0');
  // readlink adds no terminator and returns the length, to which the string is then cut; a failure
  // gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return path;
}

std::string ExeDirectory() {
  const std::string path = ExePath();
  // Without a slash, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

bool StandardOutputAvailable() { return true; }

}  // namespace platform
