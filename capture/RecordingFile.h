// The file a recording is written to, opened as a user expects "replace
// test.avi" to behave:
// - a file the process may not write is refused untouched, and so is one
//   that no one may write (no write bit at all, append-only, immutable),
//   one that another recorder is writing (it holds an advisory lock on it
//   for as long as it is open), and anything that is not a regular file;
// - a symbolic link is followed only where the user or the owner of its
//   folder put it;
// - a new file is made as any program makes one: its mode is 0666 less the
//   umask, or what the folder's default ACL gives; it stays empty, holding
//   the name, and is replaced as an existing file is;
// - an existing file is examined without opening it for writing and
//   replaced by a new file that has everything the old one had (owner,
//   group, mode, extended attributes and so its ACL, inode flags); the new
//   file has no name, or a passing one, until it holds a readable recording
//   (FrameListed) that a sync has made durable (Checkpoints.h), and only
//   then takes the old one's place, so that the path always names a
//   readable recording, after a power cut too; the old file's blocks are
//   freed off the caller's thread;
// - the syncs run on a thread of their own: checkpoints while recording,
//   and at the end the recording's last writes, a step a sync (DeferWrites),
//   which the process waits for before it ends (Checkpoints::AwaitAll);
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
// ReplaceFileW, which gives it the old one's attributes and security (where
// there is none, an empty file made under the name holds it meanwhile); the
// old file goes aside under a passing name until then, so that a kill
// midway leaves it for the next start to give the name back to; a
// recording that filled the drive gives the old one up for room as on Linux.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/WriteSink.h"

namespace capture {

class RecordingFile final : public FileSink {
 public:
  // The file at `path`; null, with errno set, when it is refused or cannot
  // be created.
  [[nodiscard]] static std::unique_ptr<RecordingFile> Open(const std::string& path);

  // Gives up a new file that never took its place: the old file stays, and
  // a file made for a recording that never held a frame goes again.
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool BeginWriting(std::uint64_t size) override;
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override;
  void CutTo(std::uint64_t size) override;
  bool FrameListed() override;
  void DeferWrites() override;
  void EndStep() override;
  std::uint64_t Point() override;
  bool DurableTo(std::uint64_t point) override;

  // What is still to be done to the file at the path.
  enum class Pending {
    kNothing,  // the file written is the one the path names
    kNaming,   // the file written is to take the place of the one the path names
  };
  // The file at the path, and what is still to be done to it: each system's own.
  struct Target;

 private:
  RecordingFile(platform::OwnedFile written, std::unique_ptr<Target> target);
  // Gives the new file the path's name in the old one's place; false, with
  // errno set, when it cannot.
  bool TakeName();
  bool MakeRoom(std::uint64_t needed, int error) override;
  // Whether freeing the old file would leave room for `needed` more bytes
  // after a write that found none (`error`).
  bool FreeingOldMakesRoom(std::uint64_t needed, int error) const;

  std::unique_ptr<Target> target_;
};

}  // namespace capture
