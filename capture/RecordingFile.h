// The file a recording is written to, opened as a user expects "replace
// test.avi" to behave:
// - a file the process may not write is refused untouched, and so is one
//   that another recorder is writing (it holds an advisory lock on it for as
//   long as it is open), and anything that is not a regular file;
// - a symbolic link is followed only where the user or the owner of its
//   folder put it;
// - an existing file is replaced by a new one that has everything the old
//   one had (owner, group, mode, extended attributes and so its ACL, inode
//   flags), which is renamed over it, so the old recording stays whole until
//   its replacement exists; the old file's blocks are freed off the caller's
//   thread (FileRelease.h);
// - where no such replacement can be made (a file with other names, a
//   folder that takes no new file, attributes the process may not set), the
//   file is emptied in place; where there is no room for one, it is refused.
#pragma once

#include <string>

namespace capture {

// A descriptor for writing, locked until it is closed; -1 when the file is
// refused or cannot be created.
[[nodiscard]] int OpenRecordingFile(const std::string& path);

}  // namespace capture
