// The names a recorder's files have beside the file it is to replace: its
// new file's before it takes that file's name (".NAME.new-PID-ATTEMPT"),
// and on Windows the old file's while it gives the name up
// (".NAME.old-PID-ATTEMPT").
#pragma once

#include <string>
#include <string_view>

namespace capture {

enum class Passing { kNew, kOld };

// What every passing name of `kind` for `name` begins with.
std::string PassingNamePrefix(const std::string& name, Passing kind);

// The passing name of process `pid`'s `kind` of file for `name`, at `attempt`.
std::string PassingName(const std::string& name, unsigned long pid, int attempt, Passing kind = Passing::kNew);

// The process whose passing name of `kind` for `name` `entry` is; 0 for any other entry.
unsigned long PassingNameOwner(std::string_view entry, const std::string& name, Passing kind = Passing::kNew);

}  // namespace capture
