#include "platform/base/RecordingPlace.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace platform {
namespace {

// The user's home folder without a trailing slash ("" for "/"): $HOME where
// it is an absolute path (a relative one counts as unset), else the
// password database's.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') {
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir ? user->pw_dir : "";
  }
  std::string folder = home;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// A value as the shell reads it between double quotes: a backslash before
// one of $ ` " \ stands for that character; any other backslash stays.
std::string Unquoted(std::string_view value) {
  std::string text;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const bool escape = value[at] == '\\' && at + 1 < value.size() &&
                        std::string_view("$`\"\\").find(value[at + 1]) != std::string_view::npos;
    text += value[escape ? ++at : at];
  }
  return text;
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
      found = HomeDirectory() + Unquoted(value.substr(5));
    else if (!value.empty() && value.front() == '/')
      found = Unquoted(value);
  }
  return found;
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

RecordingFolders::RecordingFolders(const std::string& path) {
  if (path.rfind(UserVideosDirectory(), 0) != 0) return;
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    if (std::string folder = path.substr(0, at); mkdir(folder.c_str(), 0777) == 0) made_.push_back(std::move(folder));
}

RecordingFolders::~RecordingFolders() {
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) rmdir(folder->c_str());
}

}  // namespace platform
