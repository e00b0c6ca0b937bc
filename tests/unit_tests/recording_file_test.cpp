// What a recording does to the file it replaces: who may use it afterwards,
// links another user planted, things that are not files, files no one may
// write, a new file's mode, flags that cannot be read, an overlay, passing
// names killed recorders left, a full disk, and a release thread that cannot
// start. Most need root (another user's files, mounts) and say so when they
// skip.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "capture/Checkpoints.h"
#include "capture/FileRelease.h"
#include "capture/GLRenderToVideo.h"
#include "capture/linux/StaleTail.h"
#include "platform/base/linux/UniqueFd.h"
#include "tests/support/RiffReader.h"

namespace {

// Run once by the next flock, before it locks: what another process does
// between a recorder's open and its lock.
std::function<void()> beforeNextLock;
// Reading a file's inode flags fails as through a file system that passes
// them on from another (bindfs: ENOTTY).
bool flagsUnreadable = false;
// Run by each ftruncate, before it cuts, and by each pwrite.
std::function<void(int fd, off_t length)> beforeTruncate;
std::function<void()> beforePwrite;
// Run by each posix_fadvise, with the file's inode and the advice.
std::function<void(ino_t inode, int advice)> onAdvice;

}  // namespace

// The recorder's flock, as the C library's but for `beforeNextLock`. (The
// function's name is also that of struct flock, which it does not need.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) {
  static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  if (const std::function<void()> hook = std::exchange(beforeNextLock, nullptr)) hook();
  return real(fd, operation);
}
#pragma GCC diagnostic pop

// The C library's ftruncate and pwrite, with `beforeTruncate` and
// `beforePwrite` run first where set: the steps of the cutting of an old
// recording's tail.
extern "C" int ftruncate(int fd, off_t length) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, off_t)>(dlsym(RTLD_NEXT, "ftruncate"));
  if (beforeTruncate) beforeTruncate(fd, length);
  return real(fd, length);
}
extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite"));
  if (beforePwrite) beforePwrite();
  return real(fd, data, size, offset);
}

// The C library's posix_fadvise, telling `onAdvice` first where set.
extern "C" int posix_fadvise(int fd, off_t offset, off_t length, int advice) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, off_t, off_t, int)>(dlsym(RTLD_NEXT, "posix_fadvise"));
  struct stat status {};
  if (onAdvice && fstat(fd, &status) == 0) onAdvice(status.st_ino, advice);
  return real(fd, offset, length, advice);
}

// The recorder's ioctl, as the C library's but for `flagsUnreadable`.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, unsigned long, void*)>(dlsym(RTLD_NEXT, "ioctl"));
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (flagsUnreadable && request == FS_IOC_GETFLAGS) {
    errno = ENOTTY;
    return -1;
  }
  return real(fd, request, argument);
}

namespace {

namespace fs = std::filesystem;
using testing_support::RecordedFrames;
using testing_support::RiffFile;

// However a test ends, the cuttings and releases are over and the hooks
// are gone before what they use is: made after the hooks are set.
struct Unhooked {
  Unhooked() = default;
  Unhooked(const Unhooked&) = delete;
  Unhooked& operator=(const Unhooked&) = delete;
  ~Unhooked() {
    capture::AwaitReleases();
    beforeTruncate = nullptr;
    beforePwrite = nullptr;
    onAdvice = nullptr;
  }
};

constexpr uid_t kUser = 1000, kOtherUser = 1001;
constexpr gid_t kUserGroup = 1000, kSharedGroup = 2000;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every extended attribute of a file (its ACL among them), by name.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
    attributes[names + at] = std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  }
  return attributes;
}

struct Status {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  std::map<std::string, std::string> attributes;
  bool operator==(const Status&) const = default;
};

Status StatusOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return {};
  return {status.st_uid, status.st_gid, status.st_mode & 07777, Attributes(path)};
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
  out << status.uid << ":" << status.gid << " mode " << std::oct << status.mode << std::dec;
  for (const auto& [name, value] : status.attributes) out << " " << name << "(" << value.size() << " bytes)";
  return out;
}

// A child that records: forked once no recording of this process is still
// ending (the child would wait for its copy of one for good), and ended as
// the program ends, after its own recordings' last checkpoints.
pid_t ForkRecorder() {
  capture::Checkpoints::AwaitAll();
  return fork();
}

[[noreturn]] void EndRecorder(int status) {
  capture::Checkpoints::AwaitAll();
  _exit(status);
}

// Runs `job` in a child that has become `uid` with the groups `groups` (the
// first its own); the child's exit status, 0 when the job returns true.
int RunAs(uid_t uid, std::vector<gid_t> groups, const std::function<bool()>& job) {
  const pid_t child = ForkRecorder();
  if (child == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(groups[0]) != 0 || setuid(uid) != 0) _exit(2);
    EndRecorder(job() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Root() { return geteuid() == 0; }

ino_t Inode(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class RecordingFileTest : public ::testing::Test {
 protected:
  RecordingFileTest() {
    fs::create_directory(folder);
    bitmap.SetWidth(64);
    bitmap.SetHeight(48);
    video.FileName = path;
    video.FrameRate = 24;
  }
  ~RecordingFileTest() override {
    umount2(folder.c_str(), MNT_DETACH);
    fs::remove_all(folder);
  }

  // A recording of `frames` frames; the message of the error that stopped it, or "".
  std::string Record(int frames) {
    std::string error;
    try {
      video.StartCapture(bitmap);
      for (int i = 1; i < frames; ++i) video.AddFrame(bitmap);
    } catch (const std::exception& raised) {
      error = raised.what();
    }
    video.StopCapture();
    capture::Checkpoints::AwaitAll();  // the file as the recording's end leaves it
    return error;
  }

  // A recording made as another user, who belongs to `groups`; true when it started.
  bool RecordAs(uid_t uid, std::vector<gid_t> groups) {
    return RunAs(uid, std::move(groups), [this] { return Record(2).empty(); }) == 0;
  }

  const std::string folder = testing::TempDir() + "recording_file_" + std::to_string(getpid());
  const std::string path = folder + "/test.avi";
  const std::string openError = "Could not open/create AVI file " + path;
  TBitmap bitmap;
  TGLRenderToVideo video;
};

// Recorders in several processes start at once on one path, in many rounds:
// a new file, or the last round's recording to replace. Each holds its
// recording open until every one has tried, so exactly one may start. The
// path then names the whole recording that one wrote, and nothing else is
// left in the folder.
TEST_F(RecordingFileTest, RecordersRacingForOnePathStartOneRecordingAndItIsTheOneThePathNames) {
  constexpr int kRecorders = 4, kRounds = 60, kFrames = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round % 3 == 0) fs::remove(path);
    // All start when `start` closes; they stop when `go` closes.
    int start[2], reports[2], go[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(reports), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int id = 0; id < kRecorders; ++id) {
      const pid_t child = ForkRecorder();
      if (child == 0) {
        close(start[1]);
        close(reports[0]);
        close(go[1]);
        // Every byte of recorder `id`'s frames is 40 + id.
        const std::uint32_t grey = 0x010101u * static_cast<std::uint32_t>(40 + id);
        for (int y = 0; y < bitmap.Height(); ++y)
          for (int x = 0; x < bitmap.Width(); ++x) bitmap.Canvas()->SetPixel(x, y, grey);
        char released;
        if (read(start[0], &released, 1) < 0) _exit(2);
        bool started = true;
        try {
          video.StartCapture(bitmap);
        } catch (const std::exception&) {
          started = false;
        }
        const char report = started ? static_cast<char>('0' + id) : '-';
        if (write(reports[1], &report, 1) != 1 || read(go[0], &released, 1) < 0) _exit(2);
        for (int i = 1; started && i < kFrames; ++i) video.AddFrame(bitmap);
        video.StopCapture();
        EndRecorder(0);
      }
      children.push_back(child);
    }
    close(start[0]);
    close(reports[1]);
    close(go[0]);
    close(start[1]);
    std::string outcomes(kRecorders, '?');
    for (char& outcome : outcomes) ASSERT_EQ(read(reports[0], &outcome, 1), 1);
    close(go[1]);  // releases them all
    close(reports[0]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_EQ(status, 0);
    }
    std::erase(outcomes, '-');
    ASSERT_EQ(outcomes.size(), 1u) << "recordings started: " << outcomes;
    const RiffFile file(path, true);
    const auto frames = testing_support::FrameChunks(file.Part(0));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(RecordedFrames(path), static_cast<std::uint32_t>(kFrames));
    const auto grey = static_cast<std::uint8_t>(40 + outcomes[0] - '0');
    for (const auto* frame : frames)
      EXPECT_EQ(file.Bytes(frame->offset, frame->size), std::vector<std::uint8_t>(frame->size, grey));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "left in the folder";
}

// Another recorder puts its file, which it is writing (locked), in the
// path's place between this recorder's open and its lock: this one is then
// refused, as for that file itself, and the other's file keeps its name and
// its contents. The path held a recording, or an empty file, before.
TEST_F(RecordingFileTest, FilePutInThePathsPlaceBetweenOpenAndLockIsNotRecordedOver) {
  const std::string other = folder + "/other.avi";
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty file before" : "recording before");
    ASSERT_EQ(Record(empty ? 1 : 3), "");
    if (empty) fs::resize_file(path, 0);
    std::ofstream(other) << "the other recorder's frames";
    platform::UniqueFd writing(open(other.c_str(), O_RDWR));
    ASSERT_EQ(flock(writing.Get(), LOCK_EX), 0);
    beforeNextLock = [&] { fs::rename(other, path); };
    EXPECT_EQ(Record(2), openError);
    EXPECT_TRUE(Contents(path) == "the other recorder's frames") << "the other recorder's file lost its name";
  }
}

// A recording that has another name (a hard link) is emptied and recorded
// in place: a new file renamed over it would leave that name on the old one.
TEST_F(RecordingFileTest, FileWithAnotherNameIsRecordedInPlaceUnderBothNames) {
  ASSERT_EQ(Record(3), "");
  const std::string other = folder + "/kept.avi";
  fs::create_hard_link(path, other);
  ASSERT_EQ(Record(1), "");
  EXPECT_TRUE(fs::equivalent(path, other));
  // The old bytes past the new recording are cut off in the background: the
  // reader, which reads the file piece by piece, waits until they are gone.
  capture::AwaitReleases();
  EXPECT_EQ(RecordedFrames(other), 1u);
  // The file ends where its RIFF does.
  std::uint32_t riffSize = 0;
  std::ifstream(path, std::ios::binary).seekg(4).read(reinterpret_cast<char*>(&riffSize), 4);
  EXPECT_EQ(fs::file_size(path), 8u + riffSize) << "the old recording's tail is still there";
}

// The old bytes past a recording written in place begin to be cut off while
// it records, a step a frame, not only once it stops.
TEST_F(RecordingFileTest, OldTailIsCutWhileTheRecordingGoesOn) {
  { std::ofstream(path).put('x'); }
  constexpr std::uintmax_t kOldSize = 3 * capture::StaleTail::kStep + 4321;
  fs::resize_file(path, kOldSize);
  fs::create_hard_link(path, folder + "/kept.avi");  // recorded in place
  std::mutex mutex;
  std::condition_variable cutting;
  bool cut = false;
  beforeTruncate = [&](int, off_t) {
    const std::lock_guard hold(mutex);
    cut = true;
    cutting.notify_all();
  };
  const Unhooked unhooked;
  video.StartCapture(bitmap);
  // Each frame allows a step (the first lays the row of chunks): a cut comes
  // while frames are still being added.
  bool cutWhileRecording = false;
  for (int frame = 1; frame < 300 && !cutWhileRecording; ++frame) {
    video.AddFrame(bitmap);
    std::unique_lock hold(mutex);
    cutWhileRecording = cutting.wait_for(hold, std::chrono::milliseconds(100), [&] { return cut; });
  }
  video.StopCapture();
  EXPECT_TRUE(cutWhileRecording) << "the old tail waited for the recording's end";
}

// A long old tail's row of JUNK chunks is laid a bounded number of headers a
// step, so that no frame waits for the whole row: while the cutting lays a
// step's headers it holds the tail, and a frame's write waits for it.
TEST(StaleTail, ALongTailsRowOfChunksIsLaidOverSeveralSteps) {
  const std::string path = testing::TempDir() + "long_stale_tail_" + std::to_string(getpid());
  const platform::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  fs::remove(path);
  constexpr std::uint64_t kChunks = 80;                                          // more than one step's headers
  ASSERT_EQ(ftruncate(fd.Get(), kChunks * capture::StaleTail::kStep + 777), 0);  // sparse
  std::mutex mutex;
  std::condition_variable laying;
  int headers = 0;  // the cutting's pwrites
  beforePwrite = [&] {
    const std::lock_guard hold(mutex);
    ++headers;
    laying.notify_all();
  };
  const Unhooked unhooked;
  capture::StaleTail tail(fd.Get(), kChunks * capture::StaleTail::kStep + 777);
  const std::vector<std::uint8_t> frame(1000, 0x42);
  const auto write = [&](std::uint64_t at) {
    iovec part{const_cast<std::uint8_t*>(frame.data()), frame.size()};
    return tail.Write(at, &part, 1, [&](const iovec* parts, int n) {
      return pwritev(fd.Get(), parts, n, static_cast<off_t>(at)) > 0;
    });
  };
  ASSERT_TRUE(write(0));
  tail.StartCutting(fd.Get());
  tail.AllowStep();
  {
    std::unique_lock hold(mutex);
    ASSERT_TRUE(laying.wait_for(hold, std::chrono::seconds(30), [&] { return headers > 0; })) << "no step began";
  }
  // The next frame's write waits for the step under way, and only for it.
  ASSERT_TRUE(write(frame.size()));
  const std::lock_guard hold(mutex);
  EXPECT_GT(headers, 0);
  EXPECT_LT(headers, static_cast<int>(kChunks) / 2) << "the whole row was laid in one step";
}

// A finished recording's pages are let go from the page cache (off the
// recorder's thread): a recording is written once and not read back.
TEST_F(RecordingFileTest, FinishedRecordingsPagesAreLetGo) {
  std::vector<std::pair<ino_t, int>> advice;
  std::mutex mutex;
  onAdvice = [&](ino_t inode, int given) {
    const std::lock_guard hold(mutex);
    advice.emplace_back(inode, given);
  };
  const Unhooked unhooked;
  ASSERT_EQ(Record(3), "");
  capture::AwaitReleases();
  const std::lock_guard hold(mutex);
  EXPECT_NE(std::find(advice.begin(), advice.end(), std::pair{Inode(path), POSIX_FADV_DONTNEED}), advice.end())
      << "the recording's pages were kept";
}

// How the row of JUNK chunks in `fd` from `dataEnd` fails to reach the
// file's end through `cutAt`, where a step is about to cut; "" where it does.
std::string RowFault(int fd, std::uint64_t dataEnd, std::uint64_t cutAt) {
  struct stat status {};
  fstat(fd, &status);
  const auto fileEnd = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t chunk = dataEnd;
  bool reached = chunk == cutAt;
  for (std::uint8_t header[8]; chunk + 8 <= fileEnd && pread(fd, header, 8, static_cast<off_t>(chunk)) == 8 &&
                               std::memcmp(header, "JUNK", 4) == 0;
       reached |= chunk == cutAt)
    chunk += 8 + (header[4] | header[5] << 8 | header[6] << 16 | std::uint64_t{header[7]} << 24);
  if (chunk == fileEnd && reached) return "";
  return "before the cut to " + std::to_string(cutAt) + " of " + std::to_string(fileEnd) + " bytes the chunks from " +
         std::to_string(dataEnd) + " end at " + std::to_string(chunk);
}

// Once the row of chunks is laid, the first chunk ends where the second
// begins, also where no frame is written between the laying and the first
// cut: the chunks reach the file's end through the cut.
TEST(StaleTail, TheLaidRowReachesTheFilesEndThroughTheFirstCut) {
  const std::string path = testing::TempDir() + "laid_stale_tail_" + std::to_string(getpid());
  const platform::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  fs::remove(path);
  constexpr std::uint64_t kOldSize = 4 * capture::StaleTail::kStep + 12345, kFrame = 1000;
  ASSERT_EQ(ftruncate(fd.Get(), kOldSize), 0);
  std::mutex mutex;
  std::condition_variable changed;
  int headers = 0;
  std::optional<std::string> fault;  // of the first cut, once it comes
  beforePwrite = [&] {
    const std::lock_guard hold(mutex);
    ++headers;
    changed.notify_all();
  };
  beforeTruncate = [&](int cut, off_t to) {
    std::string found = RowFault(cut, kFrame, static_cast<std::uint64_t>(to));
    const std::lock_guard hold(mutex);
    if (!fault) fault = std::move(found);
    changed.notify_all();
  };
  const Unhooked unhooked;
  capture::StaleTail tail(fd.Get(), kOldSize);
  const std::vector<std::uint8_t> frame(kFrame, 0x42);
  iovec part{const_cast<std::uint8_t*>(frame.data()), frame.size()};
  ASSERT_TRUE(tail.Write(0, &part, 1, [&](const iovec* parts, int n) { return pwritev(fd.Get(), parts, n, 0) > 0; }));
  tail.StartCutting(fd.Get());
  tail.AllowStep();  // the row
  {
    std::unique_lock hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return headers > 0; })) << "no row laid";
  }
  static_cast<void>(tail.Done());  // waits for the step under way: the row is laid
  tail.AllowStep();                // the first cut, with no frame written since
  std::unique_lock hold(mutex);
  ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return fault.has_value(); })) << "no cut";
  EXPECT_EQ(*fault, "");
}

// The old bytes past a new recording written over them, cut off a step at
// a time while frames are written, each step made slow and each frame begun
// while a step is under way. A frame's writes wait for one step at the most
// (the one the previous frame allowed), as many cores as there are; before
// every step the stale bytes are a row of JUNK chunks from the new data's
// end that reaches the file's end through the point the step cuts at; and
// once the writer is done the file ends where its data does.
TEST(StaleTail, FramesWaitForOneStepAtMostAndTheChunksAlwaysReachTheFilesEnd) {
  const std::string path = testing::TempDir() + "stale_tail_" + std::to_string(getpid());
  const platform::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  fs::remove(path);
  constexpr int kCuts = 7;  // six chunks of a step, then the header at the data's end
  constexpr std::uint64_t kOldSize = (kCuts - 1) * capture::StaleTail::kStep + 12345;
  ASSERT_EQ(ftruncate(fd.Get(), kOldSize), 0);
  std::atomic<std::uint64_t> dataEnd = 0;  // set under the tail's lock, with each write
  std::mutex mutex;
  std::condition_variable stepBegun;
  int begun = 0, ended = 0;  // steps: the row of chunks (its headers are the cutting's pwrites), then the cuts
  bool rowBegun = false;
  std::vector<std::string> faults;
  const auto stepBegins = [&] {
    {
      const std::lock_guard hold(mutex);
      ++begun;
    }
    stepBegun.notify_all();
  };
  beforePwrite = [&] {
    if (!std::exchange(rowBegun, true)) stepBegins();
  };
  beforeTruncate = [&](int cut, off_t to) {
    stepBegins();
    if (const std::string fault = RowFault(cut, dataEnd, static_cast<std::uint64_t>(to)); !fault.empty()) {
      const std::lock_guard hold(mutex);
      faults.push_back(fault);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a slow file system
    const std::lock_guard hold(mutex);
    ++ended;
  };
  const auto cutsEnded = [&] {
    const std::lock_guard hold(mutex);
    return ended;
  };
  const Unhooked unhooked;
  {
    capture::StaleTail tail(fd.Get(), kOldSize);
    const std::vector<std::uint8_t> frame(100000, 0x42), counts(16, 0x17);
    for (int i = 0; i < kCuts + 3; ++i) {
      const int before = cutsEnded();
      const std::uint64_t end = dataEnd;
      iovec part{const_cast<std::uint8_t*>(frame.data()), frame.size()};
      ASSERT_TRUE(tail.Write(end, &part, 1, [&](const iovec* parts, int n) {
        const bool written = pwritev(fd.Get(), parts, n, static_cast<off_t>(end)) > 0;
        if (written) dataEnd = end + frame.size();
        return written;
      }));
      // The frame's counts, written back where the data began.
      iovec back{const_cast<std::uint8_t*>(counts.data()), counts.size()};
      ASSERT_TRUE(
          tail.Write(0, &back, 1, [&](const iovec* parts, int n) { return pwritev(fd.Get(), parts, n, 0) > 0; }));
      static_cast<void>(tail.Done());
      EXPECT_LE(cutsEnded() - before, 1) << "frame " << i << " waited for more than one step";
      if (i == 0) tail.StartCutting(fd.Get());
      std::unique_lock hold(mutex);
      const int steps = begun;
      hold.unlock();
      tail.AllowStep();  // frame 0's lays the row of chunks, the others' each cut one
      hold.lock();
      // The chunk at the data's end stays while the caller writes: its cut comes once the tail is let go.
      if (steps < kCuts) {
        ASSERT_TRUE(stepBegun.wait_for(hold, std::chrono::seconds(30), [&] { return begun > steps; }))
            << "no step after frame " << i;
      }
    }
  }
  capture::AwaitReleases();
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(ended, kCuts);
  struct stat status {};
  ASSERT_EQ(fstat(fd.Get(), &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), dataEnd.load()) << "the old tail was not cut off";
}

// Links in a row are followed as far as the kernel follows them: forty, not
// forty-one. The path is the first link, the last names a new file.
TEST_F(RecordingFileTest, FortyLinksInARowAreFollowedAndFortyOneAreNot) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    const std::string target = folder + "/target-" + std::to_string(links) + ".avi";
    std::string next = target;
    for (int i = links - 1; i > 0; --i) {
      const std::string link = folder + "/link-" + std::to_string(links) + "-" + std::to_string(i);
      ASSERT_EQ(symlink(next.c_str(), link.c_str()), 0);
      next = link;
    }
    fs::remove(path);
    ASSERT_EQ(symlink(next.c_str(), path.c_str()), 0);
    EXPECT_EQ(Record(2), links == 40 ? "" : openError);
    EXPECT_EQ(fs::exists(target), links == 40);
  }
  EXPECT_EQ(RecordedFrames(folder + "/target-40.avi"), 2u);
}

TEST_F(RecordingFileTest, ReplacementKeepsOwnerGroupModeAclAndAttributes) {
  if (!Root()) GTEST_SKIP() << "needs root to give the old file another owner";
  if (std::system("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "setfacl missing (Debian's acl)";
  // The folder's default ACL would give a new file an ACL the old one lacks.
  ASSERT_EQ(std::system(("setfacl -d -m u:1001:rwx '" + folder + "'").c_str()), 0);
  struct Case {
    const char* what;
    const char* setup;  // run on the old file with its path as $1
  } cases[] = {
      {"mode and owner", "chown 1001:2000 \"$1\" && chmod 0640 \"$1\""},
      {"an ACL and an attribute",
       "chmod 0664 \"$1\" && setfacl -b \"$1\" && setfacl -m g::r--,m::rw-,u:1001:rw- \"$1\" && "
       "setfattr -n user.origin -v camera \"$1\""},
      {"no ACL in a folder with a default one", "setfacl -b \"$1\" && chmod 0600 \"$1\""},
      {"setgid", "chown 1000:2000 \"$1\" && chmod 2660 \"$1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Record(3), "");
    ASSERT_EQ(std::system(("sh -c '" + std::string(c.setup) + "' - '" + path + "'").c_str()), 0);
    const Status before = StatusOf(path);
    ASSERT_EQ(Record(1), "");
    EXPECT_EQ(StatusOf(path), before);
    EXPECT_EQ(RecordedFrames(path), 1u);
  }
}

TEST_F(RecordingFileTest, GroupAndOwnerStayWhereTheRecorderMayNotKeepTheOwner) {
  if (!Root()) GTEST_SKIP() << "needs root to act as other users";
  // A folder the group shares, and another member's recording in it.
  ASSERT_EQ(chown(folder.c_str(), kOtherUser, kSharedGroup), 0);
  ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
  std::ofstream(path) << std::string(1000, 'x');
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kSharedGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  const Status before = StatusOf(path);
  ASSERT_TRUE(RecordAs(kUser, {kUserGroup, kSharedGroup}));
  EXPECT_EQ(StatusOf(path), before);
  EXPECT_EQ(RecordedFrames(path), 2u);
  // The other member may still write it.
  EXPECT_TRUE(RecordAs(kOtherUser, {kOtherUser}));
}

TEST_F(RecordingFileTest, ProtectedFileIsRefusedUntouchedForAUserWhoMayNotWriteIt) {
  if (!Root()) GTEST_SKIP() << "needs root to act as another user";
  // A folder of the user's own, in which they made their recording read-only.
  std::ofstream(path) << "the last recording";
  ASSERT_EQ(chown(folder.c_str(), kUser, kUserGroup), 0);
  ASSERT_EQ(chown(path.c_str(), kUser, kUserGroup), 0);
  chmod(path.c_str(), 0444);
  EXPECT_EQ(RunAs(kUser, {kUserGroup}, [this] { return Record(1) == openError; }), 0);
  EXPECT_EQ(Contents(path), "the last recording");
}

// A file with no write bit for anyone is refused to root too, as the
// original platform's read-only attribute refuses every user.
TEST_F(RecordingFileTest, FileNoOneMayWriteIsRefusedUntouchedToRootToo) {
  ASSERT_EQ(Record(3), "");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string old = Contents(path);
  EXPECT_EQ(Record(1), openError);
  EXPECT_TRUE(Contents(path) == old) << "the old recording changed";
  EXPECT_EQ(StatusOf(path).mode, 0444u);
}

// A new file gets what any program's new file gets: the mode 0666 less the
// umask, or the group bits the folder's default ACL gives.
TEST_F(RecordingFileTest, NewFileIsMadeAsTheUmaskAndTheFoldersDefaultAclSay) {
  struct Case {
    const char* what;
    mode_t umask;
    const char* defaultAcl;  // for setfacl -d -m, or none
  } cases[] = {{"umask 002", 002, nullptr}, {"a default ACL giving a group rw", 022, "g:2000:rw"}};
  const std::string touched = folder + "/touched";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.defaultAcl &&
        (std::system("command -v setfacl >/dev/null") != 0 ||
         std::system(("setfacl -d -m " + std::string(c.defaultAcl) + " '" + folder + "'").c_str()) != 0))
      GTEST_SKIP() << "cannot give the folder a default ACL here (Debian's acl, a file system with ACLs)";
    fs::remove(path);
    fs::remove(touched);
    const mode_t previous = umask(c.umask);
    const std::string error = Record(1);
    platform::UniqueFd made(open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    umask(previous);
    ASSERT_EQ(error, "");
    EXPECT_EQ(StatusOf(path), StatusOf(touched));
    EXPECT_EQ(StatusOf(path).mode & 0060, 0060u) << "the group may not write it";
  }
}

// A file system that cannot report flags (FUSE ones, bindfs: ENOTTY) keeps
// none, as cp -a and rsync take it: the old recording is replaced by a new
// file like any other.
TEST_F(RecordingFileTest, FlagsThatCannotBeReadAreNoneAndTheFileIsReplaced) {
  ASSERT_EQ(Record(3), "");
  const ino_t before = Inode(path);
  flagsUnreadable = true;
  EXPECT_EQ(Record(1), "");
  flagsUnreadable = false;
  EXPECT_NE(Inode(path), before) << "recorded in place";
  EXPECT_EQ(RecordedFrames(path), 1u);
}

// New files that killed recorders left under a passing name are removed by
// the next recording: regular files of a process that is gone and that no
// one holds. Links (and what they name), pipes, another file's passing
// names, a live process's and a locked file stay.
TEST_F(RecordingFileTest, PassingNamesOfKilledRecordersAreRemovedByTheNextRecording) {
  ASSERT_EQ(Record(2), "");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const auto passing = [&](const std::string& of, pid_t pid, int attempt) {
    return folder + "/." + of + ".new-" + std::to_string(pid) + "-" + std::to_string(attempt);
  };
  const std::string elsewhere = testing::TempDir() + "recording_file_kept_" + std::to_string(getpid());
  std::ofstream(elsewhere) << "another file";
  std::ofstream(passing("test.avi", gone, 0)) << "a killed recorder's frames";
  std::ofstream(passing("test.avi", gone, 2)) << "frames another host's recorder is writing";
  const platform::UniqueFd held(open(passing("test.avi", gone, 2).c_str(), O_RDONLY));
  ASSERT_EQ(flock(held.Get(), LOCK_EX), 0);
  fs::create_symlink(elsewhere, passing("test.avi", gone, 1));
  ASSERT_EQ(mkfifo(passing("test.avi", gone, 3).c_str(), 0644), 0);
  std::ofstream(passing("test.avi", getppid(), 0)) << "a live recorder's frames";
  std::ofstream(passing("other.avi", gone, 0)) << "another file's";
  std::ofstream(folder + "/.test.avi.new-x-0") << "not a passing name";

  EXPECT_EQ(Record(1), "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(passing("test.avi", gone, 0))));
  for (const std::string& kept :
       {passing("test.avi", gone, 1), passing("test.avi", gone, 2), passing("test.avi", gone, 3),
        passing("test.avi", getppid(), 0), passing("other.avi", gone, 0), folder + "/.test.avi.new-x-0"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  EXPECT_EQ(Contents(elsewhere), "another file");
  fs::remove(elsewhere);
}

// On a union file system the old recording in the lower layer is neither
// copied up nor needed in the upper one: a new recording that fits the
// upper layer is made there, though the old one would not fit.
TEST_F(RecordingFileTest, OnAnOverlayTheOldRecordingBelowIsNotCopiedUp) {
  // The overlay and its layers go with the test, however it ends.
  struct Layers {
    const std::string overlay, lower, upper;
    ~Layers() {
      umount2(overlay.c_str(), MNT_DETACH);
      umount2(upper.c_str(), MNT_DETACH);
      fs::remove_all(lower);
      fs::remove_all(upper);
    }
  } layers{folder, folder + ".lower", folder + ".layers"};
  fs::create_directory(layers.lower);
  fs::create_directory(layers.upper);
  std::ofstream(layers.lower + "/test.avi") << std::string(16 << 20, 'x');
  const std::string options =
      "lowerdir=" + layers.lower + ",upperdir=" + layers.upper + "/upper,workdir=" + layers.upper + "/work";
  if (!Root() || mount("tmpfs", layers.upper.c_str(), "tmpfs", 0, "size=4m") != 0 ||
      !fs::create_directory(layers.upper + "/upper") || !fs::create_directory(layers.upper + "/work") ||
      mount("overlay", folder.c_str(), "overlay", 0, options.c_str()) != 0)
    GTEST_SKIP() << "cannot mount an overlay here (needs root)";
  EXPECT_EQ(Record(2), "");
  EXPECT_EQ(RecordedFrames(path), 2u);
  EXPECT_EQ(fs::file_size(layers.lower + "/test.avi"), std::uintmax_t{16} << 20) << "the lower layer changed";
}

TEST_F(RecordingFileTest, LinkIsFollowedOnlyWhereTheUserOrTheFoldersOwnerMadeIt) {
  if (!Root()) GTEST_SKIP() << "needs root to give links other owners";
  const std::string target = folder + "/target/recording.avi";
  fs::create_directory(folder + "/target");
  struct Case {
    const char* what;
    uid_t linkOwner, folderOwner;
    bool dangling, followed;
  } cases[] = {
      {"the user's own link", 0, kOtherUser, false, true},
      {"the folder owner's link", kOtherUser, kOtherUser, false, true},
      {"the folder owner's dangling link", kOtherUser, kOtherUser, true, true},
      {"another user's link", kOtherUser, 0, false, false},
      {"another user's dangling link", kOtherUser, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    if (!c.dangling) std::ofstream(target) << "the user's own file";
    fs::remove(path);
    fs::create_symlink(target, path);
    ASSERT_EQ(lchown(path.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    EXPECT_EQ(Record(2), c.followed ? "" : openError);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), target);
    if (c.followed)
      EXPECT_EQ(RecordedFrames(target), 2u);
    else if (c.dangling)
      EXPECT_FALSE(fs::exists(target)) << "a file was made where the link points";
    else
      EXPECT_EQ(Contents(target), "the user's own file");
  }
}

TEST_F(RecordingFileTest, OnlyAFileIsRecordedInto) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(Record(1), openError) << "a pipe with no reader";
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Record(1), openError) << "a pipe with a reader";
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0) << "something was written into the pipe";
  close(reader);
  fs::remove(path);

  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Record(1), openError) << "a socket";
  close(listening);
  fs::remove(path);

  fs::create_symlink("/dev/null", path);
  EXPECT_EQ(Record(1), openError) << "a device through the user's own link";
}

// Mounts a file system of its own on the test's folder; false where the
// process may not.
bool Mount(const std::string& folder, const std::string& command) {
  return Root() && std::system((command + " >/dev/null 2>&1").c_str()) == 0 && fs::exists(folder + "/lost+found");
}

TEST_F(RecordingFileTest, RecordingAfterOneThatFilledTheDiskRecordsNormally) {
  const std::string image = folder + ".img";
  const bool mounted = Mount(folder, "truncate -s 96M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                         "' && mount -o loop '" + image + "' '" + folder + "'");
  fs::remove(image);  // the mount keeps it until the test unmounts
  if (!mounted) GTEST_SKIP() << "cannot mount an ext4 image here (needs root and loop devices)";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Record(100000), "Could not add frame");
    EXPECT_EQ(Record(20), "");
    EXPECT_EQ(RecordedFrames(path), 20u);
  }
}

// A disk filled by something else, where giving the old recording up would
// not make room for the new one's first frame: the old recording stays.
TEST_F(RecordingFileTest, OldRecordingIsNotGivenUpWhereThatCannotMakeTheRoom) {
  const std::string image = folder + ".img";
  const bool mounted = Mount(folder, "truncate -s 16M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                         "' && mount -o loop '" + image + "' '" + folder + "'");
  fs::remove(image);
  if (!mounted) GTEST_SKIP() << "cannot mount an ext4 image here (needs root and loop devices)";
  ASSERT_EQ(Record(3), "");
  const std::string old = Contents(path);
  {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::vector<char> block(1 << 16, 1);
    while (filler.write(block.data(), block.size())) {
    }
  }
  // A frame far larger than the old recording.
  bitmap.SetWidth(640);
  bitmap.SetHeight(480);
  EXPECT_EQ(Record(2), "Could not add frame");
  EXPECT_TRUE(Contents(path) == old) << "the old recording was given up for nothing";
}

TEST_F(RecordingFileTest, WithNoInodeLeftTheOldRecordingStaysAndF1GivesTheOpenError) {
  if (!Root() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m,nr_inodes=4") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  ASSERT_EQ(Record(5), "");
  const std::string old = Contents(path);
  for (int i = 0; std::ofstream(folder + "/filler" + std::to_string(i)); ++i) {
  }
  EXPECT_EQ(Record(1), openError);
  EXPECT_TRUE(Contents(path) == old) << "the old recording changed";
}

// A frame 0 that cannot be written (a file-size limit below it) keeps the
// old recording whole under its name, whether a new file was to replace it
// or it was to be recorded over in place, and leaves no file where there
// was none.
TEST_F(RecordingFileTest, FirstFrameThatCannotBeWrittenKeepsTheOldRecordingOrLeavesNoFile) {
  struct Case {
    const char* name;
    int oldFrames;  // 0: no old recording
    bool secondName;
  };
  for (const Case& c : {Case{"no old recording", 0, false}, Case{"replaced by a new file", 3, false},
                        Case{"recorded over in place", 3, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.oldFrames) {
      ASSERT_EQ(Record(c.oldFrames), "");
    }
    if (c.secondName) fs::create_hard_link(path, folder + "/kept.avi");
    const std::string old = c.oldFrames ? Contents(path) : "";
    // Room for less than the headers and one 64 x 48 frame, below a hard
    // limit that has none.
    const int status = RunAs(geteuid(), {getegid()}, [this] {
      const rlimit limit{4096, RLIM_INFINITY};
      signal(SIGXFSZ, SIG_IGN);
      return setrlimit(RLIMIT_FSIZE, &limit) == 0 && Record(2) == "Could not add frame";
    });
    EXPECT_EQ(status, 0);
    if (c.oldFrames) {
      EXPECT_TRUE(Contents(path) == old) << "the old recording changed";
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), c.oldFrames ? 1 + c.secondName : 0);
  }
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(RecordingFileTest, ReleaseThreadThatCannotStartClosesTheOldFileHere) {
  ASSERT_EQ(Record(3), "");
  capture::AwaitReleases();
  const int descriptors = OpenDescriptors();
  const capture::ThreadStarter starter = capture::StartReleaseThread;
  capture::StartReleaseThread = [](std::function<void()>) { return false; };
  EXPECT_EQ(Record(1), "");
  capture::StartReleaseThread = starter;
  EXPECT_EQ(RecordedFrames(path), 1u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
