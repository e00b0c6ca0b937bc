// Where a recording goes: beside the executable of a build or of a copy of
// the program's folder, wherever the user may record there; for an installed
// program, or where that folder is not the user's to write (a read-only
// medium), in the user's videos folder, as desktop recorders do.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's videos folder, with a trailing separator: XDG_VIDEOS_DIR from
// user-dirs.dirs in $XDG_CONFIG_HOME (~/.config where that is unset), its
// value read as the shell reads it, else ~/Videos. ~ is $HOME where that is
// an absolute path. On Windows the Videos known folder.
std::string UserVideosDirectory();

// Where a recording asked for as `preferred`, a file beside the executable,
// goes: there, unless the executable is an installed one (any prefix, any
// package: nothing is written under its folder at run time, whoever runs it)
// or its folder is not the user's to write (someone else's, or read-only)
// and the file is not there for the user to write either; then the same name
// in the user's videos folder. A file the user has write-protected in a
// folder of theirs stays the choice (and is refused there), as does a
// folder that is missing.
std::string RecordingPlaceFor(const std::string& preferred);

// The folders a recording at `path` in the user's videos folder needs, made
// where missing (each as mkdir makes it, its mode from the umask) while the
// object lives: unless kept, those it made are removed again, so that a
// recording that does not start leaves no folder behind. A folder that
// cannot be made shows as the recording's open failing. Elsewhere nothing
// is made.
class RecordingFolders {
 public:
  explicit RecordingFolders(const std::string& path);
  ~RecordingFolders();
  RecordingFolders(const RecordingFolders&) = delete;
  RecordingFolders& operator=(const RecordingFolders&) = delete;
  void Keep() { made_.clear(); }

 private:
  std::vector<std::string> made_;  // outermost first
};

}  // namespace platform
