// Where a recording goes on Windows: beside the program of a build or of an
// unpacked copy, as its folder is the user's; for an installed program (its
// uninstaller beside it), in the user's Videos folder, so that nothing is
// written under Program Files, whoever runs it.
#include "platform/base/RecordingPlace.h"

#include <windows.h>
// The shell's, after the system's base header.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/base/win32/Utf16.h"

namespace platform {
namespace {

// The name the installer gives the uninstaller it puts beside the program.
constexpr char kUninstaller[] = "Uninstall.exe";

bool IsInstalledProgramFolder(const std::string& folder) {
  const DWORD attributes = GetFileAttributesW(Wide(folder + kUninstaller).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The Videos known folder, where the user has moved it; whether it exists
// yet is not asked (RecordingFolders makes it for a recording).
std::string UserVideosDirectory() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Videos, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = Utf8(path);
  CoTaskMemFree(path);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string RecordingPlaceFor(const std::string& preferred) {
  const std::string folder = preferred.substr(0, preferred.find_last_of("\\/") + 1);
  const std::string videos = IsInstalledProgramFolder(folder) ? UserVideosDirectory() : std::string();
  return videos.empty() ? preferred : videos + preferred.substr(folder.size());
}

RecordingFolders::RecordingFolders(const std::string& path) {
  const std::string videos = UserVideosDirectory();
  if (videos.empty() || path.rfind(videos, 0) != 0) return;
  // Each folder of the path from the drive's root on, made where missing.
  for (std::size_t at = path.find('\\', path.find(":\\") + 2); at != std::string::npos; at = path.find('\\', at + 1))
    if (std::string folder = path.substr(0, at); CreateDirectoryW(Wide(folder).c_str(), nullptr))
      made_.push_back(std::move(folder));
}

RecordingFolders::~RecordingFolders() {
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) RemoveDirectoryW(Wide(*folder).c_str());
}

}  // namespace platform
