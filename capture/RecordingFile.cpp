#include "capture/RecordingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace capture {
namespace {

// Tries at opening a file that other recorders keep replacing meanwhile.
constexpr int kAttempts = 8;

bool IsNamedBy(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The last close of a replaced file frees its blocks: a large file takes
// hundreds of milliseconds, which the caller's thread must not wait for.
void CloseInBackground(int fd) { std::thread([fd] { close(fd); }).detach(); }

// A new file at `path` with the mode and owner of `old`, locked; -1 with
// errno set when none can be made.
int CreateLike(const std::string& path, const struct stat& old) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Only root may give a file away: anyone else's new file stays their own.
  if ((fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) || fchmod(fd, old.st_mode & 07777) != 0 ||
      flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether `fd`, opened through `path`, is a regular file with content that
// `path` names directly (not through a link) and alone; `opened` is its status.
bool Replaceable(int fd, const std::string& path, struct stat& opened) {
  struct stat named {};
  return fstat(fd, &opened) == 0 && opened.st_size > 0 && opened.st_nlink == 1 &&
         lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
}

}  // namespace

int OpenRecordingFile(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Opening for writing decides whether the process may write the file;
    // non-blocking, so that a pipe with no reader is refused, not waited on.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (fcntl(fd, F_SETFL, 0) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return -1;
    }
    // Another recorder may have put its own file in this one's place between
    // the open and the lock: that one is the file to try.
    if (!IsNamedBy(fd, path)) {
      close(fd);
      continue;
    }
    // The old file is removed and a new one made in its place: ext4 writes a
    // file back whole at its last close when it was emptied in place or
    // renamed over another, and the frame loop would wait for that.
    struct stat old {};
    if (Replaceable(fd, path, old) && unlink(path.c_str()) == 0) {
      CloseInBackground(fd);
      const int created = CreateLike(path, old);
      // Another recorder may have made its file there meanwhile: that one is the file to try.
      if (created < 0 && errno == EEXIST) continue;
      return created;
    }
    // A new file is empty already (and truncated to zero, ext4 would write it
    // back at close too); a device or a pipe has nothing to empty.
    if (old.st_size == 0 || ftruncate(fd, 0) == 0 || errno == EINVAL) return fd;
    close(fd);
    return -1;
  }
  return -1;
}

}  // namespace capture
