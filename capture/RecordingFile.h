// The file a recording is written to, opened as a user expects "replace
// test.avi" to behave. A file the process may not write is refused untouched.
// A file that another recorder is writing (it holds an advisory lock on it
// for as long as it is open) is refused before anything of it changes. An
// existing regular file is removed and a new one made in its place with its
// mode (and its owner, where the process may keep it); the old file's blocks
// are released on a thread of their own, so the caller never waits for a
// large file to be freed. Links, devices and files in a folder where no file
// can be removed are emptied in place instead.
#pragma once

#include <string>

namespace capture {

// A descriptor for writing, locked until it is closed; -1 when the file is
// refused or cannot be created.
int OpenRecordingFile(const std::string& path);

}  // namespace capture
