// The recording file on Linux (capture/RecordingFile.h says how it behaves).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "capture/WriteSink.h"
#include "capture/linux/StaleTail.h"
#include "platform/base/linux/UniqueFd.h"

namespace capture {

class RecordingFile : public FileSink {
 public:
  // The file at `path`; null, with errno set, when it is refused or cannot
  // be created.
  [[nodiscard]] static std::unique_ptr<RecordingFile> Open(const std::string& path);

  // Gives up a new file that never took its place: the old file stays, and
  // a file made for a recording that never held a frame goes again.
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool FrameListed() override;
  bool BeginWriting(std::uint64_t size) override;
  bool WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) override;
  void CutTo(std::uint64_t size) override;

 private:
  // What is still to be done to the file at the path.
  enum class Pending {
    kNothing,  // the file written is the one the path names
    kNaming,   // the file written is to take the place of the one the path names
  };

  RecordingFile(platform::UniqueFd written, platform::UniqueFd folder, std::string name, Pending pending);
  // Gives the new file the path's name in the old one's place; false, with
  // errno set, when it cannot.
  bool TakeName();
  bool MakeRoom(std::uint64_t needed, int error) override;
  // Whether freeing the old file would leave room for `needed` more bytes.
  bool FreeingOldMakesRoom(std::uint64_t needed, int error) const;

  platform::UniqueFd folder_;  // where the path's file lies
  std::string name_;           // its name there
  Pending pending_;
  // The file the path names, while this one is to replace it: locked, so
  // that no other recorder starts on it meanwhile. Once replaced it is kept
  // until the recording ends, its blocks freed then off the caller's thread
  // (a FUSE file system frees them in its daemon, which would hold up the
  // new recording's writes meanwhile), or at once where the disk needs room.
  platform::UniqueFd old_;
  bool oldReplaced_ = false;
  struct stat oldStatus_ {};
  std::string passingName_;  // of the new file, where it has one before it takes the path's
  // The old recording's bytes past the new one's end, where it is written
  // over in place, while any are left.
  std::unique_ptr<StaleTail> stale_;
  // A file made here under the path's name, while it holds no frame: it goes
  // again with the recording that could not begin.
  std::optional<struct stat> madeUnderName_;
};

}  // namespace capture
