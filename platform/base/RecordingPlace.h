// Where a recording goes: beside the executable wherever the user may record
// there; where that folder is not theirs to write (a system-wide install, a
// read-only medium), in the user's videos folder, as desktop recorders do.
#pragma once

#include <string>

namespace platform {

// The user's videos folder, with a trailing '/': XDG_VIDEOS_DIR from
// user-dirs.dirs in $XDG_CONFIG_HOME (~/.config where that is unset), else
// ~/Videos.
std::string UserVideosDirectory();

// `preferred`, a file beside the executable, unless its folder is not the
// user's to write (someone else's, or read-only) and the file is not there
// for the user to write either: then the same name in the user's videos
// folder, made if missing (its mode from the umask); a folder that cannot be
// made shows as the recording's open failing. A file the user has
// write-protected in a folder of theirs stays the choice (and is refused
// there), as does a folder that is missing.
std::string RecordingPathFor(const std::string& preferred);

}  // namespace platform
