// System services: the root exception class, the tick count, the directory of
// the executable and the floating-point control word.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Base class of every exception the program raises; carries a message text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Failure of the file functions, with the message the program shows
// ("Read beyond end of file", "File access denied", ...).
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

namespace platform {

// Milliseconds and microseconds of a monotonic clock.
std::uint64_t MonotonicMilliseconds();
std::uint64_t MonotonicMicroseconds();

// Milliseconds of a monotonic clock, cut to 32 bits (wraps after ~49.7 days).
std::uint32_t GetTickCount();

// Replaces the tick source, for tests; null restores the clock.
void SetTickSource(std::uint32_t (*source)());

// Full path of the running executable.
std::string ExePath();

// Full path of the running executable cut after its last '/' (or, on
// Windows, '\\'), the separator kept.
std::string ExeDirectory();

// Whether the standard output and error lead somewhere to print to. Always
// on Linux; on Windows a program of the graphical subsystem has them only
// when redirected, or once it joins the console it was started from, which
// this does.
bool StandardOutputAvailable();

// Loads an x87-style control word: exception masks in bits 0-5, rounding in
// bits 10-11. On x86 the x87 unit and the SSE unit both take it; elsewhere
// the C floating-point environment stands in.
void SetFPUControlWord(std::uint16_t controlWord);

}  // namespace platform
