/*
 * Builds and parses passing names from one shared prefix, so both directions agree: a.avi, process
 * 42 and attempt 0 give .a.avi.new-42-0, which parses back to 42.
 */
#include "capture/PassingName.h"

#include <charconv>

namespace capture {
namespace {

std::string PassingNamePrefix(const std::string& name) { return "." + name + ".new-"; }

}  // namespace

std::string PassingName(const std::string& name, unsigned long pid, int attempt) {
  return PassingNamePrefix(name) + std::to_string(pid) + "-" + std::to_string(attempt);
}

unsigned long PassingNameOwner(std::string_view entry, const std::string& name) {
  const std::string prefix = PassingNamePrefix(name);
  if (!entry.starts_with(prefix)) return 0;
  entry.remove_prefix(prefix.size());
  unsigned long pid = 0;
  int attempt = 0;
  const char* end = entry.data() + entry.size();
  const auto [pidEnd, pidError] = std::from_chars(entry.data(), end, pid);
  // Zero means no match, so a pid of 0 is refused, as is one too large for the type.
  if (pidError != std::errc() || pid == 0 || pidEnd == end || *pidEnd != '-') return 0;
  const auto [attemptEnd, attemptError] = std::from_chars(pidEnd + 1, end, attempt);
  return attemptError == std::errc() && attemptEnd == end ? pid : 0;
}

}  // namespace capture
