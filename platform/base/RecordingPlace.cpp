#include "platform/base/RecordingPlace.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The value of `key` in user-dirs.dirs: a quoted path, absolute or from
// "$HOME/"; empty where the file does not give a usable one.
std::string UserDirectory(const std::string& key) {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config = configHome && *configHome == '/' ? std::string(configHome) : HomeDirectory() + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string found;
  for (std::string line; std::getline(dirs, line);) {
    const std::string prefix = key + "=\"";
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
      found = HomeDirectory() + value.substr(5);
    else if (!value.empty() && value.front() == '/')
      found = value;
  }
  return found;
}

// Makes the folder and any missing parent, each as mkdir makes it.
void MakeFolders(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
    mkdir(folder.substr(0, at).c_str(), 0777);
}

// Whether the user may not write the folder: it is someone else's, or on a
// read-only medium (a folder that is missing is not one of those).
bool NotTheUsersToWrite(const std::string& folder) {
  return access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

// Whether the folder is an installed program's: <prefix>/lib/NAME/ holding
// the program NAME, with the command <prefix>/bin/NAME leading to it, as
// every install lays it out. A build, or a copy of the folder a user made,
// has no such command.
bool IsInstalledProgramFolder(const std::string& folder) {
  const std::string lib = "/lib/";
  const std::size_t name = folder.rfind('/', folder.size() - 2) + 1;
  if (name < lib.size() || folder.compare(name - lib.size(), lib.size(), lib) != 0) return false;
  const std::string program = folder.substr(name, folder.size() - name - 1);
  const std::string command = folder.substr(0, name - lib.size()) + "/bin/" + program;
  char* resolved = realpath(command.c_str(), nullptr);
  const bool leads = resolved && folder + program == resolved;
  std::free(resolved);
  return leads;
}

}  // namespace

std::string UserVideosDirectory() {
  const std::string configured = UserDirectory("XDG_VIDEOS_DIR");
  return WithSlash(configured.empty() ? HomeDirectory() + "/Videos" : configured);
}

std::string RecordingPlaceFor(const std::string& preferred) {
  const std::string folder = preferred.substr(0, preferred.rfind('/') + 1);
  const bool beside =
      !IsInstalledProgramFolder(folder) && (!NotTheUsersToWrite(folder) || access(preferred.c_str(), W_OK) == 0);
  return beside ? preferred : UserVideosDirectory() + preferred.substr(folder.size());
}

std::string RecordingPathFor(const std::string& preferred) {
  const std::string path = RecordingPlaceFor(preferred);
  if (path != preferred) MakeFolders(path.substr(0, path.rfind('/') + 1));
  return path;
}

}  // namespace platform
