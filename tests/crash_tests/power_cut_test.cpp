// Recordings cut by a power failure at every point: the recorder's writes,
// cuts, syncs and renames are logged as it makes them (its calls into the
// C library are caught here), then every disk state a cut may leave is made
// from the log (tests/support/CutStates.h) and read by our reader, ffprobe,
// ffmpeg and GStreamer. The path must name the old recording byte for byte,
// or a new one every reader reads to its end without an error, holding
// every frame written before its last completed checkpoint whole.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "capture/AviWriter.h"
#include "capture/Checkpoints.h"
#include "capture/RecordingFile.h"
#include "tests/support/CutRecording.h"
#include "tests/support/CutStates.h"
#include "tests/support/PlatformAviReader.h"
#include "tests/support/Program.h"
#include "tests/support/RawVideoFormat.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::CutState;
using testing_support::CutStates;
using testing_support::DiskEvent;
using Kind = DiskEvent::Kind;

// What the recorder asks of the disk in the folder it records to, while on.
struct Recorder {
  std::mutex mutex;
  std::condition_variable logged;
  bool on = false;
  dev_t device = 0;
  ino_t folder = 0;
  std::string path;
  ino_t named = 0;
  std::vector<DiskEvent> log;
};

Recorder& Disk() {
  static auto* recorder = new Recorder;  // the recorder's threads may outlive a test
  return *recorder;
}

using Hold = std::unique_lock<std::mutex>;

void Log(Recorder& disk, DiskEvent event) {
  disk.log.push_back(std::move(event));
  disk.logged.notify_all();
}

// Logs what the path names now, where that changed.
void NoteName(Recorder& disk) {
  struct stat status {};
  const ino_t named = lstat(disk.path.c_str(), &status) == 0 ? status.st_ino : 0;
  if (named == disk.named) return;
  disk.named = named;
  Log(disk, {.kind = Kind::kNamed, .inode = named});
}

// What `fd` is to the log: a file in the folder's file system, the folder, or neither.
enum class Seen { kOther, kFile, kFolder };
Seen Look(const Recorder& disk, int fd, ino_t& inode) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_dev != disk.device) return Seen::kOther;
  inode = status.st_ino;
  if (S_ISDIR(status.st_mode)) return status.st_ino == disk.folder ? Seen::kFolder : Seen::kOther;
  return S_ISREG(status.st_mode) ? Seen::kFile : Seen::kOther;
}

void LogWrite(int fd, std::uint64_t offset, const iovec* parts, int count, ssize_t written) {
  Recorder& disk = Disk();
  const Hold hold(disk.mutex);
  ino_t inode = 0;
  if (!disk.on || written <= 0 || Look(disk, fd, inode) != Seen::kFile) return;
  NoteName(disk);
  DiskEvent event{.kind = Kind::kWrite, .inode = inode, .offset = offset};
  for (int i = 0; i < count && event.bytes.size() < static_cast<std::size_t>(written); ++i) {
    const auto* bytes = static_cast<const std::uint8_t*>(parts[i].iov_base);
    const std::size_t take = std::min(parts[i].iov_len, static_cast<std::size_t>(written) - event.bytes.size());
    event.bytes.insert(event.bytes.end(), bytes, bytes + take);
  }
  Log(disk, std::move(event));
}

template <class Real>
int LoggedSync(int fd, Real real) {
  Recorder& disk = Disk();
  Hold hold(disk.mutex);
  ino_t inode = 0;
  const Seen seen = disk.on ? Look(disk, fd, inode) : Seen::kOther;
  if (seen == Seen::kOther) {
    hold.unlock();
    return real(fd);
  }
  const std::size_t begun = disk.log.size();
  Log(disk, {.kind = seen == Seen::kFile ? Kind::kSyncBegun : Kind::kFolderSyncBegun, .inode = inode});
  hold.unlock();
  const int result = real(fd);
  hold.lock();
  if (result == 0)
    Log(disk,
        {.kind = seen == Seen::kFile ? Kind::kSyncEnded : Kind::kFolderSyncEnded, .inode = inode, .offset = begun});
  return result;
}

void AfterNameChange() {
  Recorder& disk = Disk();
  const Hold hold(disk.mutex);
  if (disk.on) NoteName(disk);
}

template <class Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t pwritev(int fd, const iovec* parts, int count, off_t offset) {
  static auto* const real = Real<ssize_t(int, const iovec*, int, off_t)>("pwritev");
  const ssize_t written = real(fd, parts, count, offset);
  LogWrite(fd, static_cast<std::uint64_t>(offset), parts, count, written);
  return written;
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto* const real = Real<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t written = real(fd, data, size, offset);
  const iovec part{const_cast<void*>(data), size};
  LogWrite(fd, static_cast<std::uint64_t>(offset), &part, 1, written);
  return written;
}

extern "C" int ftruncate(int fd, off_t size) noexcept {
  static auto* const real = Real<int(int, off_t)>("ftruncate");
  const int result = real(fd, size);
  Recorder& disk = Disk();
  const Hold hold(disk.mutex);
  ino_t inode = 0;
  if (result == 0 && disk.on && Look(disk, fd, inode) == Seen::kFile)
    Log(disk, {.kind = Kind::kCut, .inode = inode, .offset = static_cast<std::uint64_t>(size)});
  return result;
}

extern "C" int fdatasync(int fd) {
  static auto* const real = Real<int(int)>("fdatasync");
  return LoggedSync(fd, real);
}

extern "C" int fsync(int fd) {
  static auto* const real = Real<int(int)>("fsync");
  return LoggedSync(fd, real);
}

extern "C" int renameat(int from, const char* fromName, int to, const char* toName) noexcept {
  static auto* const real = Real<int(int, const char*, int, const char*)>("renameat");
  const int result = real(from, fromName, to, toName);
  AfterNameChange();
  return result;
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
  static auto* const real = Real<int(int, const char*, int)>("unlinkat");
  const int result = real(folder, name, flags);
  AfterNameChange();
  return result;
}

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr std::uint32_t kFrameSize = kWidth * kHeight * 3;

std::vector<std::uint8_t> FrameBytes(std::uint64_t n) { return testing_support::CutTestFrame(n, kFrameSize); }

std::vector<std::uint8_t> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<capture::AviWriter> NewWriter(const std::string& path, std::uint64_t partSize) {
  std::unique_ptr<capture::RecordingFile> file = capture::RecordingFile::Open(path);
  if (!file) return nullptr;
  auto writer = std::make_unique<capture::AviWriter>(std::move(file), partSize);
  if (!testing_support::SetRawVideoFormat(*writer, kWidth, kHeight, kFrameSize)) return nullptr;
  return writer;
}

// What the readers make of a new recording.
struct Check {
  std::string faults;      // "" where there are none
  bool misnested = false;  // a list reaches past the one it lies in, which `faults` leaves out
};

// What is wrong with a new recording of `bytes`, whose first `whole` frames
// must be there whole. With `mayMisnest`, a list that reaches past the one
// it lies in, and the platform's reader refusing the file for it, are no fault.
Check NewRecordingFaults(const std::vector<std::uint8_t>& bytes, std::uint64_t whole, const std::string& path,
                         bool mayMisnest) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Check check;
  std::string& faults = check.faults;
  try {
    const testing_support::RiffFile file(path, false, testing_support::RiffEnd::kMayBeCut);
  } catch (const std::exception& error) {
    check.misnested = mayMisnest;
    if (!mayMisnest) faults += std::string("our reader: ") + error.what() + "; ";
  }
  faults += testing_support::BrokenFrames(bytes, whole, kFrameSize);
  const std::string word = testing_support::ShellWord(path);
  const std::string probed = testing_support::CommandOutput(
      "timeout -k 5 120 ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of "
      "csv=p=0 " +
      word + " 2>&1");
  if (probed.find_first_not_of("0123456789") != std::string::npos || probed.empty() || std::stoull(probed) < whole)
    faults += "ffprobe: " + probed + "; ";
  const std::string decoded =
      testing_support::CommandOutput("timeout -k 5 120 ffmpeg -v error -i " + word + " -f null - 2>&1");
  if (!decoded.empty()) faults += "ffmpeg: " + decoded + "; ";
  const std::string streamed = testing_support::CommandOutput(
      "timeout -k 5 120 gst-launch-1.0 -v filesrc location=" + word +
      " ! avidemux ! fakesink silent=false 2>&1 | grep -c -e chain -e ERROR -e WARN ; true");
  const std::string errors = testing_support::CommandOutput("timeout -k 5 120 gst-launch-1.0 filesrc location=" + word +
                                                            " ! avidemux ! fakesink 2>&1 | grep -e ERROR -e WARN");
  if (!errors.empty() || std::stoull(streamed) < whole) faults += "GStreamer: " + streamed + " " + errors + "; ";
  // The platform's reader finds the frames the first part's 'movi' list
  // holds (through 'idx1' where the main header says there is one): those a
  // checkpoint had made durable when the newest frame before the cut was
  // written. Its first and last frame read against the recorder's.
  if (check.misnested) return check;
  const std::optional<std::uint64_t> inMovi = testing_support::FirstPartFrames(bytes);
  if (!inMovi) {
    faults += "the first part's 'movi' list holds frames lost; ";
    return check;
  }
  std::vector<std::uint8_t> read;
  const auto services =
      testing_support::ReadThroughPlatformAviServices(path, static_cast<std::uint32_t>(*inMovi), read);
  std::vector<std::uint8_t> expected;
  for (const std::uint64_t n : {std::uint64_t{0}, *inMovi - 1})
    if (*inMovi > n) {
      const std::vector<std::uint8_t> frame = FrameBytes(n);
      expected.insert(expected.end(), frame.begin(), frame.end());
    }
  if (*inMovi == 1) expected.resize(kFrameSize);
  if (services && (!services->starts_with("length ") || !services->ends_with(" read " + std::to_string(*inMovi)) ||
                   read != expected))
    faults += "Wine: " + *services + "; ";
  return check;
}

struct Scenario {
  const char* name;
  enum class Old { kNone, kReplaced, kInPlace } old;
  int frames;
  std::uint64_t partSize = capture::AviWriter::kRiffLimit;
  std::set<int> checkpointAfter = {};  // frames after which the recording waits for a checkpoint
};

class PowerCutTest : public ::testing::TestWithParam<Scenario> {
 protected:
  ~PowerCutTest() override { std::filesystem::remove_all(folder); }

  // Waits until a sync of `inode` begun after the newest event has ended.
  void AwaitCheckpoint(ino_t inode) {
    Recorder& disk = Disk();
    Hold hold(disk.mutex);
    const std::size_t after = disk.log.size();
    disk.logged.wait(hold, [&] {
      for (std::size_t i = after; i < disk.log.size(); ++i)
        if (disk.log[i].kind == Kind::kSyncEnded && disk.log[i].inode == inode && disk.log[i].offset >= after)
          return true;
      return false;
    });
  }

  const std::string folder = testing::TempDir() + "power_cut_" + std::to_string(getpid());
  const std::string path = folder + "/test.avi";
};

TEST_P(PowerCutTest, LeavesTheOldRecordingOrANewOneReadToItsEnd) {
  const Scenario& scenario = GetParam();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  // The old recording: 40 frames, or 300 recorded over in place (a second name keeps its inode).
  std::map<std::uint64_t, std::vector<std::uint8_t>> files;
  struct stat status {};
  if (scenario.old != Scenario::Old::kNone) {
    auto old = NewWriter(path, capture::AviWriter::kRiffLimit);
    ASSERT_TRUE(old);
    for (int n = 0; n < (scenario.old == Scenario::Old::kInPlace ? 300 : 40); ++n)
      ASSERT_TRUE(old->WriteFrame(FrameBytes(200).data(), kFrameSize));
    old.reset();
    capture::Checkpoints::AwaitAll();
    if (scenario.old == Scenario::Old::kInPlace) std::filesystem::create_hard_link(path, folder + "/kept.avi");
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    files[status.st_ino] = Contents(path);
  }
  const ino_t oldInode = scenario.old == Scenario::Old::kNone ? 0 : status.st_ino;
  struct stat folderStatus {};
  ASSERT_EQ(stat(folder.c_str(), &folderStatus), 0);
  {
    Recorder& disk = Disk();
    const Hold hold(disk.mutex);
    disk.log.clear();
    disk.device = folderStatus.st_dev;
    disk.folder = folderStatus.st_ino;
    disk.path = path;
    disk.named = oldInode;
    disk.on = true;
  }
  auto writer = NewWriter(path, scenario.partSize);
  ASSERT_TRUE(writer);
  for (int n = 0; n < scenario.frames; ++n) {
    ASSERT_TRUE(writer->WriteFrame(FrameBytes(n).data(), kFrameSize)) << "frame " << n;
    {
      Recorder& disk = Disk();
      const Hold hold(disk.mutex);
      Log(disk, {.kind = Kind::kMark, .offset = static_cast<std::uint64_t>(n + 1)});
    }
    if (scenario.checkpointAfter.count(n)) {
      // The written file: the newest one written to.
      ino_t written = 0;
      {
        Recorder& disk = Disk();
        const Hold hold(disk.mutex);
        for (const DiskEvent& event : disk.log)
          if (event.kind == Kind::kWrite) written = event.inode;
      }
      AwaitCheckpoint(written);
    }
  }
  writer.reset();
  capture::Checkpoints::AwaitAll();
  std::vector<DiskEvent> log;
  {
    Recorder& disk = Disk();
    const Hold hold(disk.mutex);
    disk.on = false;
    log = std::move(disk.log);
  }
  const CutStates cuts(files, oldInode, std::move(log));

  // Every cut point losing all or nothing that is not durable, and 60 of
  // them losing pages at random, five draws each.
  std::map<CutState, std::string> states;  // each with the first cut that leaves it
  std::mt19937 random(20270105);
  const auto cut = [&](std::size_t events, CutStates::Loss loss) {
    static const char* const kLosses[] = {"all", "nothing", "pages"};
    states.emplace(cuts.After(events, loss, random), "cut after " + std::to_string(events) + " of " +
                                                         std::to_string(cuts.Events()) + " events, losing " +
                                                         kLosses[static_cast<int>(loss)] + " not durable: ");
  };
  for (std::size_t events = 0; events <= cuts.Events(); ++events)
    for (const auto loss : {CutStates::Loss::kAll, CutStates::Loss::kNone}) cut(events, loss);
  for (int draw = 0; draw < 300; ++draw) cut(random() % (cuts.Events() + 1), CutStates::Loss::kPages);

  int oldKept = 0, newRead = 0, none = 0, mixed = 0;
  std::vector<std::future<Check>> checks;
  int worker = 0;
  for (const auto& [state, how] : states) {
    // Where there was no recording, an empty file holding the name is none either.
    if (state.inode == 0 || (scenario.old == Scenario::Old::kNone && state.bytes.empty())) {
      ++none;
      EXPECT_EQ(scenario.old, Scenario::Old::kNone) << "the path names nothing where it named the old recording";
      continue;
    }
    if (state.inode == oldInode && state.bytes == files[oldInode]) {
      ++oldKept;
      continue;
    }
    // Written over in place, the file holds pages of both recordings until
    // the first checkpoint has ended: no promise is made for it before.
    if (scenario.old == Scenario::Old::kInPlace && state.mark == 0) {
      ++mixed;
      continue;
    }
    ++newRead;
    const std::string copy = folder + "/state" + std::to_string(worker++ % 8) + ".avi";
    checks.push_back(std::async(std::launch::deferred, [&state = state, &how = how, copy, &scenario] {
      Check check = NewRecordingFaults(state.bytes, state.mark, copy, scenario.old == Scenario::Old::kInPlace);
      if (!check.faults.empty()) check.faults = how + check.faults;
      return check;
    }));
  }
  // Eight readers at a time, each on a copy of its own.
  std::vector<std::string> faults;
  int misnested = 0;
  for (std::size_t first = 0; first < checks.size(); first += 8) {
    std::vector<std::future<Check>> running;
    for (std::size_t i = first; i < std::min(checks.size(), first + 8); ++i)
      running.push_back(std::async(std::launch::async, [&checks, i] { return checks[i].get(); }));
    for (auto& future : running) {
      Check check = future.get();
      if (!check.faults.empty()) faults.push_back(std::move(check.faults));
      misnested += check.misnested;
    }
  }
  std::printf(
      "%s: %zu events, %zu states: the old recording %d, a new one %d, nothing %d, both before a checkpoint %d; %zu "
      "faulty, %d misnested\n",
      scenario.name, cuts.Events(), states.size(), oldKept, newRead, none, mixed, faults.size(), misnested);
  std::map<std::string, int> kinds;  // each reader's faults, by the reader
  for (const std::string& found : faults)
    for (std::size_t at = found.find(": ") + 2; at < found.size();) {
      const std::size_t end = found.find("; ", at);
      const std::string item = found.substr(at, end - at);
      ++kinds[item.substr(0, item.find_first_of(":0123456789"))];
      at = end == std::string::npos ? found.size() : end + 2;
    }
  for (const auto& [kind, count] : kinds) std::printf("  %d faults: %s\n", count, kind.c_str());
  for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 5); ++i) {
    std::replace_if(
        faults[i].begin(), faults[i].end(), [](char c) { return c != '\n' && (c < ' ' || c > '~'); }, '?');
    ADD_FAILURE() << faults[i];
  }
  EXPECT_GT(newRead, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, PowerCutTest,
    ::testing::Values(Scenario{.name = "replacing_an_old_recording",
                               .old = Scenario::Old::kReplaced,
                               .frames = 30,
                               .checkpointAfter = {3, 15}},
                      Scenario{.name = "a_new_path", .old = Scenario::Old::kNone, .frames = 12, .checkpointAfter = {4}},
                      Scenario{
                          .name = "in_place", .old = Scenario::Old::kInPlace, .frames = 30, .checkpointAfter = {3, 15}},
                      Scenario{.name = "over_part_boundaries",
                               .old = Scenario::Old::kReplaced,
                               .frames = 40,
                               .partSize = 64 * 1024,
                               .checkpointAfter = {10, 25}}),
    [](const testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

}  // namespace
