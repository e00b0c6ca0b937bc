#include "capture/RecordingFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "capture/FileRelease.h"
#include "platform/base/UniqueFd.h"

namespace capture {
namespace {

using platform::UniqueFd;

// Tries at opening a file that other recorders keep replacing meanwhile.
constexpr int kAttempts = 8;
// Links followed at the most, as the kernel allows in one path.
constexpr int kMaxLinks = 40;
// The inode flags a user sets with chattr that a file could lose when
// replaced (immutable and append-only files cannot be written at all).
constexpr int kCarriedFlags = FS_NOATIME_FL | FS_NODUMP_FL | FS_COMPR_FL | FS_NOCOMP_FL | FS_NOCOW_FL | FS_SYNC_FL;

// A name in a folder that the process holds open.
struct Place {
  UniqueFd folder;
  std::string name;
};

// "a/b/c" as "a/b" and "c"; a bare name lies in ".".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

UniqueFd OpenFolder(int base, const std::string& path) {
  return UniqueFd(openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Where `path` leads once its final links are followed, each only where the
// user running the program or the owner of the link's folder made it (the
// rule the kernel applies in shared sticky folders): another user's link in
// a folder a group shares would otherwise aim the recording at any file the
// user may write. False, with errno set, when a link is refused or a place
// cannot be reached. The place is no link, or nothing yet; other than a
// regular file it is refused.
bool ResolvePlace(const std::string& path, Place& place) {
  auto [folderPath, name] = SplitPath(path);
  UniqueFd folder = OpenFolder(AT_FDCWD, folderPath);
  if (!folder) return false;
  for (int links = 0;; ++links) {
    // The entry itself, never what it names: it is read and judged as it is.
    const UniqueFd entry(openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (errno != ENOENT) return false;
      break;  // a new file is made there
    }
    struct stat status {
    }, folderStatus{};
    if (fstat(entry.Get(), &status) != 0) return false;
    if (S_ISREG(status.st_mode)) break;
    if (!S_ISLNK(status.st_mode)) {
      errno = EINVAL;  // a pipe, socket, device or folder records nothing
      return false;
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    if (fstat(folder.Get(), &folderStatus) != 0) return false;
    if (status.st_uid != geteuid() && status.st_uid != folderStatus.st_uid) {
      errno = EACCES;
      return false;
    }
    char target[PATH_MAX];
    const ssize_t length = readlinkat(entry.Get(), "", target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return false;
    auto [targetFolder, targetName] = SplitPath(std::string(target, static_cast<std::size_t>(length)));
    folder = OpenFolder(folder.Get(), targetFolder);
    if (!folder) return false;
    name = std::move(targetName);
  }
  place = {std::move(folder), std::move(name)};
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the place still names the file opened there: another recorder may
// have put its own file in its place between the open and the lock.
bool StillNamed(const Place& place, const struct stat& opened) {
  struct stat named {};
  return fstatat(place.folder.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened);
}

// The names of the extended attributes of `fd`; false when they cannot be read.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them
    list.resize(static_cast<std::size_t>(size));
    const ssize_t read = flistxattr(fd, list.data(), list.size());
    if (read >= 0) {
      list.resize(static_cast<std::size_t>(read));
      break;
    }
    if (errno != ERANGE) return false;  // grown meanwhile: read again
  }
  for (std::size_t at = 0; at < list.size(); at += names.back().size() + 1) names.emplace_back(list.data() + at);
  return true;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t read = fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (read >= 0) {
      value.resize(static_cast<std::size_t>(read));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The extended attributes of `to` made those of `from`, the POSIX ACL among
// them: none that `from` lacks (a folder's default ACL gives a new file one).
bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted, present;
  if (!AttributeNames(from, wanted) || !AttributeNames(to, present)) return false;
  for (const std::string& name : present)
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(to, name.c_str()) != 0)
      return false;
  std::vector<char> value;
  for (const std::string& name : wanted)
    if (!AttributeValue(from, name, value) || fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
      return false;
  return true;
}

// The chattr flags of `from` given to `to`, where the file system has them.
bool CopyInodeFlags(int from, int to) {
  int wanted = 0, present = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0) return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL;
  if (ioctl(to, FS_IOC_GETFLAGS, &present) != 0) return false;
  if ((wanted & kCarriedFlags) == (present & kCarriedFlags)) return true;
  int flags = (present & ~kCarriedFlags) | (wanted & kCarriedFlags);
  return ioctl(to, FS_IOC_SETFLAGS, &flags) == 0;
}

// Gives the new file `to` what the old one (`from`, of status `old`) is to
// its users: owner, group, mode, extended attributes and inode flags. False
// unless every one of them is the same now.
bool CarryOver(int from, const struct stat& old, int to) {
  struct stat made {};
  if (fstat(to, &made) != 0) return false;
  // Only root may give a file away; a member of the old group may keep it.
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(to, old.st_uid, old.st_gid) != 0) return false;
  // The mode first: setting the ACL afterwards sets the group bits from its mask.
  if (fchmod(to, old.st_mode & 07777) != 0 || !CopyAttributes(from, to) || !CopyInodeFlags(from, to)) return false;
  return fstat(to, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & 07777) == (old.st_mode & 07777);
}

// No room for a new file: no space, no inode or the quota used up.
bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT; }

enum class Replacement { kMade, kEmptyInPlace, kRefused };

// The old file (`old`, status `oldStatus`, locked) replaced by a new one made
// beside it under a passing name, given all the old one is, locked, then
// renamed over it. kEmptyInPlace where a new file cannot take the old one's
// place as it is; kRefused where there is no room for one.
Replacement Replace(const Place& place, const UniqueFd& old, const struct stat& oldStatus, UniqueFd& made) {
  std::string passing;
  for (int attempt = 0;; ++attempt) {
    passing = "." + place.name + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    made.Reset(openat(place.folder.Get(), passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (made || errno != EEXIST || attempt == kAttempts) break;
  }
  if (!made) return NoRoom(errno) ? Replacement::kRefused : Replacement::kEmptyInPlace;
  if (CarryOver(old.Get(), oldStatus, made.Get()) && flock(made.Get(), LOCK_EX | LOCK_NB) == 0 &&
      renameat(place.folder.Get(), passing.c_str(), place.folder.Get(), place.name.c_str()) == 0)
    return Replacement::kMade;
  const int error = errno;
  unlinkat(place.folder.Get(), passing.c_str(), 0);
  made.Reset();
  return NoRoom(error) ? Replacement::kRefused : Replacement::kEmptyInPlace;
}

}  // namespace

int OpenRecordingFile(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Place place;
    if (!ResolvePlace(path, place)) return -1;
    // Opening for writing decides whether the process may write the file.
    // Never through a link (the links are followed above) and non-blocking,
    // so that a pipe put there meanwhile is not waited on.
    UniqueFd fd(
        openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd) {
      if (errno == ELOOP) continue;  // a link was put there meanwhile
      return -1;
    }
    struct stat opened {};
    if (fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return -1;
    if (fcntl(fd.Get(), F_SETFL, 0) != 0 || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return -1;
    if (!StillNamed(place, opened)) continue;
    // A new or empty file is used as it is. A file with other names keeps
    // them only when emptied in place.
    if (opened.st_size == 0) return fd.Release();
    if (opened.st_nlink == 1) {
      UniqueFd made;
      switch (Replace(place, fd, opened, made)) {
        case Replacement::kMade: ReleaseInBackground(std::move(fd)); return made.Release();
        case Replacement::kRefused: return -1;
        case Replacement::kEmptyInPlace: break;
      }
    }
    return ftruncate(fd.Get(), 0) == 0 ? fd.Release() : -1;
  }
  return -1;
}

}  // namespace capture
