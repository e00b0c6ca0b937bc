// The recording file on Windows (capture/RecordingFile.h says how it behaves).
#pragma once

#include <memory>
#include <string>

#include "capture/WriteSink.h"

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

 private:
  // What is still to be done to the file at the path.
  enum class Pending {
    kNothing,  // the file written is the one the path names
    kNaming,   // the file written is to take the place of the one the path names
  };

  RecordingFile(platform::OwnedFile written, std::wstring path, Pending pending);
  // Gives the new file the path's name; false, with errno set, when it cannot.
  bool TakeName();
  bool MakeRoom(std::uint64_t needed, int error) override;
  // Whether freeing the old file would leave room for `needed` more bytes.
  bool FreeingOldMakesRoom(std::uint64_t needed) const;

  std::wstring path_;
  Pending pending_;
  std::wstring passingPath_;  // of the new file, while it has its passing name
  // The file the path names, while this one is to replace it: open, so that
  // no other recorder starts on it meanwhile; and its identity.
  platform::OwnedFile old_;
  std::uint32_t oldVolume_ = 0;
  std::uint64_t oldIndex_ = 0;
  bool madeUnderName_ = false;  // a new file under the path's name, holding no frame yet
};

}  // namespace capture
