// The names a recorder's new file has beside the file it is to replace,
// before it takes that file's name: ".NAME.new-PID-ATTEMPT".
#pragma once

#include <string>
#include <string_view>

namespace capture {

// The passing name of process `pid`'s new file for `name`, at `attempt`.
std::string PassingName(const std::string& name, unsigned long pid, int attempt);

// The process whose passing name for `name` `entry` is; 0 for any other entry.
unsigned long PassingNameOwner(std::string_view entry, const std::string& name);

}  // namespace capture
