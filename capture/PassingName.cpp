/*
 * Builds and parses one form of name, so that a folder entry leads back to the process id in it:
 * for "a.avi", ".a.avi.new-12-0" gives 12.
 */
#include "capture/PassingName.h"

#include <charconv>

namespace capture {

std::string PassingNamePrefix(const std::string& name, Passing kind) {
  return "." + name + (kind == Passing::kNew ? ".new-" : ".old-");
}

std::string PassingName(const std::string& name, unsigned long pid, int attempt, Passing kind) {
  return PassingNamePrefix(name, kind) + std::to_string(pid) + "-" + std::to_string(attempt);
}

unsigned long PassingNameOwner(std::string_view entry, const std::string& name, Passing kind) {
  const std::string prefix = PassingNamePrefix(name, kind);
  if (!entry.starts_with(prefix)) return 0;
  entry.remove_prefix(prefix.size());
  unsigned long pid = 0;
  int attempt = 0;
  const char* end = entry.data() + entry.size();
  const auto [pidEnd, pidError] = std::from_chars(entry.data(), end, pid);
  // 0 means no owner, so a pid of 0 is refused; the end is tested before the dash is read.
  if (pidError != std::errc() || pid == 0 || pidEnd == end || *pidEnd != '-') return 0;
  const auto [attemptEnd, attemptError] = std::from_chars(pidEnd + 1, end, attempt);
  // Nothing may follow the attempt: "12-0x" gives 0.
  return attemptError == std::errc() && attemptEnd == end ? pid : 0;
}

}  // namespace capture
