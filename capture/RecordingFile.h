// The file a recording is written to, opened as a user expects "replace
// test.avi" to behave:
// - a file the process may not write is refused untouched, and so is one
//   that no one may write (no write bit at all, append-only, immutable),
//   one that another recorder is writing (it holds an advisory lock on it
//   for as long as it is open), and anything that is not a regular file;
// - a symbolic link is followed only where the user or the owner of its
//   folder put it;
// - a new file is made as any program makes one: its mode is 0666 less the
//   umask, or what the folder's default ACL gives;
// - an existing file is examined without opening it for writing and
//   replaced by a new file that has everything the old one had (owner,
//   group, mode, extended attributes and so its ACL, inode flags); the new
//   file has no name, or a passing one, until it holds a readable recording
//   (FrameListed), and only then takes the old one's place, so that the path
//   always names a readable recording; the old file's blocks are freed off
//   the caller's thread (FileRelease.h);
// - where no such replacement can be made (a file with other names, a
//   folder that takes no new file, attributes the process may not set or
//   flags it cannot read; a file system that keeps no flags counts as one
//   with none), the new recording is written over the old one in place,
//   the old bytes past its end hidden and cut off in the background
//   (StaleTail.h), so that the path names the old recording until the first
//   write and a readable new one once frame 0 is listed; where there is no
//   room for a new file, it is refused;
// - passing names that killed recorders left beside the file are removed.
// On Windows the file is held open for writing with no one else writing
// (that refuses a read-only file and a file another recorder has open), a
// new file is made under a passing name and takes the old one's place with
// ReplaceFileW, which gives it the old one's attributes and security; the
// old file goes aside under a passing name until then, so that a kill
// midway leaves it for the next start to give the name back to; a
// recording that filled the drive gives the old one up for room as on Linux.
#pragma once

#include <memory>
#include <string>

#include "capture/WriteSink.h"

namespace capture {

// The file at `path`, as the sink a recording is written to; null, with
// errno set, when it is refused or cannot be created. Given up before a
// frame is listed, it leaves the old file as it was, and a file made for
// the recording goes again.
[[nodiscard]] std::unique_ptr<WriteSink> OpenRecordingFile(const std::string& path);

}  // namespace capture
