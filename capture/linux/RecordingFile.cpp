#include "capture/RecordingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/Checkpoints.h"
#include "capture/DeferredWrites.h"
#include "capture/FileRelease.h"
#include "capture/PassingName.h"
#include "capture/PositionedWrite.h"
#include "capture/linux/StaleTail.h"
#include "platform/base/linux/UniqueFd.h"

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

// Whether `name` in `folder` still names the file opened there: another
// recorder may have put its own file in its place between the open and the
// lock.
bool StillNamed(int folder, const char* name, const struct stat& opened) {
  struct stat named {};
  return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened);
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

// The chattr flags of `fd`; false, with errno set, where they cannot be read.
bool ReadFlags(int fd, int& flags) { return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0; }

// The chattr flags of `fd`, none where its file system keeps no such flags
// (as cp -a and rsync take it; FUSE file systems answer so); false, with
// errno set, where they cannot be read otherwise.
bool KeptFlags(int fd, int& flags) {
  if (ReadFlags(fd, flags)) return true;
  flags = 0;
  return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
}

// The chattr flags of `from` given to `to`; false where one cannot be read
// or set.
bool CopyInodeFlags(int from, int to) {
  int wanted = 0, present = 0;
  if (!KeptFlags(from, wanted) || !KeptFlags(to, present)) return false;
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

// Opens the file named in `folder` to examine and lock it: for reading,
// which on a union file system copies nothing up, and for writing only
// where the user may not read it. Never through a link (links are followed
// before) and non-blocking, so that a pipe put there meanwhile is not
// waited on.
UniqueFd OpenToExamine(int folder, const char* name) {
  constexpr int kHow = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(openat(folder, name, O_RDONLY | kHow));
  if (!fd && errno == EACCES) fd.Reset(openat(folder, name, O_WRONLY | kHow));
  return fd;
}

// Whether the process may write the file `fd`, of status `status`; errno
// set when not. A file with no write bit for anyone, an append-only and an
// immutable one stop root too.
bool MayWrite(int fd, const struct stat& status) {
  int flags = 0;
  if ((status.st_mode & 0222) == 0) {
    errno = EACCES;
    return false;
  }
  if (ReadFlags(fd, flags) && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
    errno = EPERM;
    return false;
  }
  return faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
}

// The file named at `place`, opened for writing, if it is still `locked`;
// errno ESTALE where another file took its place meanwhile.
UniqueFd ReopenForWriting(const Place& place, const struct stat& locked) {
  UniqueFd fd(
      openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!fd || fstat(fd.Get(), &status) != 0) return {};
  if (!SameFile(status, locked)) {
    errno = ESTALE;
    return {};
  }
  if (fcntl(fd.Get(), F_SETFL, 0) != 0) return {};
  return fd;
}

// Removes the new files that killed recorders left under a passing name
// beside the file at `place`: regular files only, of a process that is
// gone, which nobody holds locked; a link is removed never, nor followed.
void RemoveStrays(const Place& place) {
  UniqueFd listing(openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(listing ? fdopendir(listing.Get()) : nullptr, closedir);
  if (!folder) return;
  listing.Release();  // the folder's stream owns it now
  while (const dirent* entry = readdir(folder.get())) {
    const unsigned long named = PassingNameOwner(entry->d_name, place.name);
    if (named == 0 || named > static_cast<unsigned long>(INT_MAX)) continue;
    const auto owner = static_cast<pid_t>(named);
    if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    const UniqueFd stray = OpenToExamine(place.folder.Get(), entry->d_name);
    struct stat status {};
    if (!stray || fstat(stray.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        flock(stray.Get(), LOCK_EX | LOCK_NB) != 0 || !StillNamed(place.folder.Get(), entry->d_name, status))
      continue;
    unlinkat(place.folder.Get(), entry->d_name, 0);
  }
}

// Whether an unnamed file can be given a name by this process: that goes
// through the process's descriptors in /proc.
bool CanNameUnnamedFiles() { return access("/proc/self/fd", X_OK) == 0; }

enum class Replacement { kMade, kEmptyInPlace, kRefused };

// A new file, locked, beside the old one (`old`, status `oldStatus`), given
// all the old one is: without a name where the file system allows it, else
// under a passing name (`passing`). kEmptyInPlace where a new file cannot
// take the old one's place as it is; kRefused where there is no room for one.
Replacement MakeReplacement(const Place& place, int old, const struct stat& oldStatus, UniqueFd& made,
                            std::string& passing) {
  passing.clear();
  int error = 0;
  if (CanNameUnnamedFiles()) {
    made.Reset(openat(place.folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    error = made ? 0 : errno;
  }
  if (!made && !NoRoom(error)) {  // no unnamed files here
    for (int attempt = 0;; ++attempt) {
      passing = PassingName(place.name, getpid(), attempt);
      made.Reset(openat(place.folder.Get(), passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (made || errno != EEXIST || attempt == kAttempts) break;
    }
    error = made ? 0 : errno;
    if (!made) passing.clear();
  }
  if (!made) return NoRoom(error) ? Replacement::kRefused : Replacement::kEmptyInPlace;
  if (flock(made.Get(), LOCK_EX | LOCK_NB) == 0 && CarryOver(old, oldStatus, made.Get())) return Replacement::kMade;
  error = errno;
  if (!passing.empty()) unlinkat(place.folder.Get(), passing.c_str(), 0);
  passing.clear();
  made.Reset();
  return NoRoom(error) ? Replacement::kRefused : Replacement::kEmptyInPlace;
}

// Makes the entries of the folder `folder` (a path descriptor) durable: a
// file's new name, or another file renamed over one.
bool SyncFolder(int folder) {
  const UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return listing && fsync(listing.Get()) == 0;
}

}  // namespace

struct RecordingFile::Target {
  Target(UniqueFd at, std::string named, Pending what) : folder(std::move(at)), name(std::move(named)), pending(what) {}

  UniqueFd folder;   // where the path's file lies
  std::string name;  // its name there
  Pending pending;
  // The file the path names, while this one is to replace it: locked, so
  // that no other recorder starts on it meanwhile. Once replaced it is kept
  // until the recording ends, its blocks freed then off the caller's thread
  // (a FUSE file system frees them in its daemon, which would hold up the
  // new recording's writes meanwhile), or at once where the disk needs room.
  UniqueFd old;
  bool oldReplaced = false;
  struct stat oldStatus {};
  std::string passingName;  // of the new file, where it has one before it takes the path's
  // The old recording's bytes past the new one's end, where it is written
  // over in place, while any are left.
  std::unique_ptr<StaleTail> stale;
  // A file made here under the path's name, while it holds no frame: it goes
  // again with the recording that could not begin.
  std::optional<struct stat> madeUnderName;
  bool listed = false;  // a frame is listed
  // The recording's last writes, made after its last frame by the checkpoints.
  std::optional<DeferredWrites> deferred;
  // The written file, once the recording has let it go, for those writes.
  std::unique_ptr<FileSink> written;
  // The written file's descriptor for the checkpoints, which go on after the
  // recording's writes: it holds the file's lock until the last one.
  std::shared_ptr<UniqueFd> synced;
  std::unique_ptr<Checkpoints> checkpoints;
};

namespace {

// Gives the new file `fd` the path's name in the old one's place; false,
// with errno set, when it cannot.
bool NameNewFile(RecordingFile::Target& target, int fd) {
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; target.passingName.empty(); ++attempt) {
    const std::string passing = PassingName(target.name, getpid(), attempt);
    if (linkat(AT_FDCWD, unnamed.c_str(), target.folder.Get(), passing.c_str(), AT_SYMLINK_FOLLOW) == 0)
      target.passingName = passing;
    else if (errno != EEXIST || attempt == kAttempts)
      return false;
  }
  // Another file put in the old one's place meanwhile keeps it.
  struct stat named {};
  if (fstatat(target.folder.Get(), target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      !SameFile(named, target.oldStatus)) {
    errno = EEXIST;
    return false;
  }
  if (renameat(target.folder.Get(), target.passingName.c_str(), target.folder.Get(), target.name.c_str()) != 0)
    return false;
  target.passingName.clear();
  target.pending = RecordingFile::Pending::kNothing;
  target.oldReplaced = true;
  return true;
}

// Whether the file's size is kept ahead of its data (FileSink::KeepSizeAhead):
// not while the old recording's bytes past the new data, written over in
// place, are kept.
bool SizeKeptAhead(const RecordingFile::Target& target) { return !target.stale || target.stale->Done(); }

// Writes `parts` at `offset` with `write`, through the old recording's
// stale bytes while any are left.
bool WriteOver(StaleTail* stale, std::uint64_t offset, const iovec* parts, int count, const StaleTail::Writer& write) {
  return stale && !stale->Done() ? stale->Write(offset, parts, count, write) : write(parts, count);
}

// The folder's entries are made durable by the next checkpoint.
void SyncFolderAtNextCheckpoint(RecordingFile::Target& target) {
  target.checkpoints->Run([folder = std::make_shared<UniqueFd>(fcntl(target.folder.Get(), F_DUPFD_CLOEXEC, 0))] {
    static_cast<void>(*folder && SyncFolder(folder->Get()));
  });
}

// The end of a recording, on the checkpoints' own thread: its last writes,
// a step a sync (FileSink::DeferWrites); then the size kept ahead goes
// (`end`, where the data ends, or none), once no size claims it; a new file that waited
// for its bytes to be durable takes its name; the old file is closed, which
// frees its blocks; a file never named goes; the file's lock is given up
// and its pages dropped from the page cache (a FUSE file system drops them
// at its next open instead, which for a large recording takes hundreds of
// milliseconds the next F1 would wait for).
void EndRecording(RecordingFile::Target& target, std::optional<std::uint64_t> end) {
  const int fd = target.synced->Get();
  const auto cut = [&] { return end && CutFile(*target.synced, *end); };
  const auto sync = [&] { return SyncFile(*target.synced); };
  bool synced = false;
  if (target.deferred) {
    synced = target.deferred->Make(
        [&](std::uint64_t offset, const iovec* parts, int count) {
          return WriteOver(target.stale.get(), offset, parts, count,
                           [&](const iovec* all, int n) { return target.written->WriteGatheredAt(offset, all, n); });
        },
        sync, cut);
  } else {
    cut();
    synced = sync();
  }
  if (target.pending == RecordingFile::Pending::kNaming && target.listed && synced && NameNewFile(target, fd))
    static_cast<void>(SyncFolder(target.folder.Get()));
  if (!target.passingName.empty()) unlinkat(target.folder.Get(), target.passingName.c_str(), 0);
  if (target.oldReplaced) target.old.Reset();
  if (target.pending == RecordingFile::Pending::kNothing) {
    flock(fd, LOCK_UN);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  target.synced.reset();
}

}  // namespace

RecordingFile::RecordingFile(UniqueFd written, std::unique_ptr<Target> target)
    : FileSink(std::move(written)), target_(std::move(target)) {
  target_->synced = std::make_shared<UniqueFd>(fcntl(File().Get(), F_DUPFD_CLOEXEC, 0));
  // The rename needs nothing of the checkpoints: they go on meanwhile.
  target_->checkpoints = std::make_unique<Checkpoints>([fd = target_->synced] { return *fd && SyncFile(*fd); }, false);
}

RecordingFile::~RecordingFile() {
  Target& target = *target_;
  // A file made for a recording that never held a frame goes at once.
  if (target.madeUnderName) {
    if (StillNamed(target.folder.Get(), target.name.c_str(), *target.madeUnderName))
      unlinkat(target.folder.Get(), target.name.c_str(), 0);
    target.pending = Pending::kNaming;  // nothing of it to keep
  }
  std::optional<std::uint64_t> end;
  if (SizeKeptAhead(target)) end = std::max(DataEnd(), target.deferred ? target.deferred->End() : 0);
  target.written = std::make_unique<FileSink>(TakeFile());
  const std::unique_ptr<Checkpoints> checkpoints = std::move(target.checkpoints);
  checkpoints->Finish([target = std::shared_ptr<Target>(std::move(target_)), end] { EndRecording(*target, end); });
}

std::unique_ptr<RecordingFile> RecordingFile::Open(const std::string& path) {
  // An old recording of this process may still be being cut: it stops now;
  // one just ended may still have to take its name.
  StaleTail::StopAll();
  Checkpoints::AwaitAll();
  const auto newTarget = [](Place& place, Pending pending) {
    return std::make_unique<Target>(std::move(place.folder), place.name, pending);
  };
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Place place;
    if (!ResolvePlace(path, place)) return nullptr;
    UniqueFd old = OpenToExamine(place.folder.Get(), place.name.c_str());
    struct stat status {};
    if (!old) {
      if (errno == ELOOP) continue;  // a link was put there meanwhile
      if (errno != ENOENT) return nullptr;
      // A new file, made as any program makes one. It stays empty, holding
      // the name, until the recording's first bytes are durable in a
      // replacement, so that a power cut leaves no file of lost pages.
      UniqueFd made(
          openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!made && errno == EEXIST) continue;  // made meanwhile
      if (!made || fstat(made.Get(), &status) != 0 || flock(made.Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
      if (!StillNamed(place.folder.Get(), place.name.c_str(), status)) continue;
      RemoveStrays(place);
      UniqueFd replacement;
      std::string passing;
      const Replacement replacementMade = MakeReplacement(place, made.Get(), status, replacement, passing);
      if (replacementMade == Replacement::kRefused) {
        unlinkat(place.folder.Get(), place.name.c_str(), 0);
        return nullptr;
      }
      const bool replaced = replacementMade == Replacement::kMade;
      std::unique_ptr<RecordingFile> file(
          new RecordingFile(replaced ? std::move(replacement) : std::move(made),
                            newTarget(place, replaced ? Pending::kNaming : Pending::kNothing)));
      file->target_->madeUnderName = status;
      if (replaced) {
        file->target_->old = std::move(made);
        file->target_->oldStatus = status;
        file->target_->passingName = std::move(passing);
      }
      return file;
    }
    if (fstat(old.Get(), &status) != 0) return nullptr;
    if (!S_ISREG(status.st_mode)) {
      errno = EINVAL;  // a pipe, socket or device records nothing
      return nullptr;
    }
    if (fcntl(old.Get(), F_SETFL, 0) != 0 || flock(old.Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
    if (!StillNamed(place.folder.Get(), place.name.c_str(), status)) continue;
    if (!MayWrite(old.Get(), status)) return nullptr;
    RemoveStrays(place);
    // A file with other names keeps them only when emptied in place; an
    // empty file is used as it is.
    if (status.st_size > 0 && status.st_nlink == 1) {
      UniqueFd made;
      std::string passing;
      switch (MakeReplacement(place, old.Get(), status, made, passing)) {
        case Replacement::kMade: {
          std::unique_ptr<RecordingFile> file(new RecordingFile(std::move(made), newTarget(place, Pending::kNaming)));
          file->target_->old = std::move(old);
          file->target_->oldStatus = status;
          file->target_->passingName = std::move(passing);
          return file;
        }
        case Replacement::kRefused: return nullptr;
        case Replacement::kEmptyInPlace: break;
      }
    }
    UniqueFd written = ReopenForWriting(place, status);
    if (!written && errno == ESTALE) continue;
    if (!written) return nullptr;
    std::unique_ptr<RecordingFile> file(new RecordingFile(std::move(written), newTarget(place, Pending::kNothing)));
    if (status.st_size > 0) file->target_->stale = std::make_unique<StaleTail>(file->File().Get(), status.st_size);
    file->target_->old = std::move(old);  // holds the lock
    return file;
  }
  errno = EAGAIN;
  return nullptr;
}

// A file of its own has its size kept ahead of the data from the first
// write on. Over an old recording in place, the first write must not stop
// part way: a file-size limit it would meet, or blocks it would lack, fail
// it before it begins.
bool RecordingFile::BeginWriting(std::uint64_t size) {
  if (!target_->stale) {
    KeepSizeAheadOf(size, target_->pending == Pending::kNaming);
    return true;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  return fallocate(File().Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 || errno == EOPNOTSUPP;
}

bool RecordingFile::WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) {
  if (target_->deferred) {
    target_->deferred->Take(offset, parts, count);
    return true;
  }
  return WriteOver(target_->stale.get(), offset, parts, count,
                   [&](const iovec* all, int n) { return FileSink::WriteGatheredAt(offset, all, n); });
}

void RecordingFile::DeferWrites() { target_->deferred.emplace(); }

void RecordingFile::EndStep() {
  if (target_->deferred) target_->deferred->EndStep();
}

std::uint64_t RecordingFile::Point() { return target_->checkpoints->Point(); }

// Deferred writes are made in order by the checkpoints, a step at a time.
bool RecordingFile::DurableTo(std::uint64_t point) {
  if (!target_->deferred) return target_->checkpoints->Durable(point);
  target_->deferred->EndStep();
  return true;
}

void RecordingFile::CutTo(std::uint64_t size) {
  if (target_->deferred) return;  // nothing deferred is made yet
  if (target_->stale && !target_->stale->Done())
    target_->stale->CutTo(size);
  else
    FileSink::CutTo(size);
}

bool RecordingFile::FrameListed() {
  Target& target = *target_;
  if (target.madeUnderName) {
    // Its name is new: it lasts once the folder is synced.
    target.madeUnderName.reset();
    SyncFolderAtNextCheckpoint(target);
  }
  target.listed = true;
  if (target.stale) {
    target.stale->StartCutting(target.old.Get());
    target.stale->AllowStep();
  }
  if (SizeKeptAhead(target)) KeepSizeAhead();
  target.checkpoints->Listed();
  if (target.pending != Pending::kNaming) return true;
  // The old recording keeps its name until the new one's bytes are durable.
  switch (target.checkpoints->FirstCheckpoint()) {
    case Checkpoints::First::kPending: return true;
    case Checkpoints::First::kFailed: errno = EIO; return false;
    case Checkpoints::First::kSynced: return TakeName();
  }
  return false;
}

// The rename lasts once the folder is synced, which the next checkpoint does.
bool RecordingFile::TakeName() {
  const bool named = NameNewFile(*target_, File().Get());
  if (named) SyncFolderAtNextCheckpoint(*target_);
  return named;
}

// The old recording's space is wanted before the new one holds a frame: it
// gives up its place now, and its blocks, where that makes the room; else it
// stays whole under its name and the write fails.
bool RecordingFile::MakeRoom(std::uint64_t needed, int error) {
  // Once a frame is listed, its bytes are made durable first.
  const bool named =
      target_->pending == Pending::kNaming && FreeingOldMakesRoom(needed, error) &&
      (!target_->listed || target_->checkpoints->AwaitFirstCheckpoint() == Checkpoints::First::kSynced) && TakeName();
  if (target_->oldReplaced && target_->old) ReleaseInBackground(std::move(target_->old));
  return AwaitReleases() || named;
}

// The old file's blocks and, where the disk is full (not the user's quota,
// which no call tells), the disk's free space, against what is needed.
bool RecordingFile::FreeingOldMakesRoom(std::uint64_t needed, int error) const {
  std::uint64_t room = static_cast<std::uint64_t>(target_->oldStatus.st_blocks) * 512;
  struct statvfs disk {};
  if (error == ENOSPC && fstatvfs(File().Get(), &disk) == 0) room += std::uint64_t{disk.f_bavail} * disk.f_frsize;
  return room >= needed;
}

}  // namespace capture
