// Where a recording goes on Windows: beside the program, as its folder is
// the user's (a build, an unpacked copy).
#include "platform/base/RecordingPlace.h"

namespace platform {

std::string RecordingPlaceFor(const std::string& preferred) { return preferred; }

RecordingFolders::RecordingFolders(const std::string&) {}

RecordingFolders::~RecordingFolders() = default;

}  // namespace platform
