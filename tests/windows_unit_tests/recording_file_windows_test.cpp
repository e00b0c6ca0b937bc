// The Windows build's recording file under Wine: a new file or a replacement
// that takes the old one's place only with frame 0 in it, a recorder killed
// around that moment, a read-only file and a file another recorder writes
// refused untouched, strays of gone recorders removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "capture/AviWriter.h"
#include "capture/Checkpoints.h"
#include "capture/PassingName.h"
#include "capture/RecordingFile.h"
#include "capture/RiffBuilder.h"

namespace {

namespace fs = std::filesystem;

// A process of this test's, its pid; 0 where none could start. With `held`
// null it has ended on return, so that its pid names no process now; else
// it lives on, suspended, and `held` is its handle, for the caller to end.
DWORD ProcessStarted(HANDLE* held) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"cmd.exe /c exit";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | (held ? CREATE_SUSPENDED : 0), nullptr, nullptr, &startup, &process))
    return 0;
  CloseHandle(process.hThread);
  if (held) {
    *held = process.hProcess;
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
  }
  return process.dwProcessId;
}

class RecordingFileOnWindows : public ::testing::Test {
 protected:
  explicit RecordingFileOnWindows(const fs::path& parent = fs::temp_directory_path())
      : folder_(parent / ("recording file " + std::to_string(std::random_device()()))), path_(folder_ / "test.avi") {
    fs::create_directories(folder_);
  }
  ~RecordingFileOnWindows() override {
    RecordingsEnded();
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_);
  }

  std::string Path() const { return path_.string(); }
  // Waits for what the end of the recordings let go does to their files.
  static void RecordingsEnded() { capture::Checkpoints::AwaitAll(); }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteOld(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  // A writer on the file with a 2 x 2 24-bit format, or null where refused.
  std::unique_ptr<capture::AviWriter> Writer() const {
    std::unique_ptr<capture::RecordingFile> file = capture::RecordingFile::Open(Path());
    if (!file) return nullptr;
    auto writer = std::make_unique<capture::AviWriter>(std::move(file));
    writer->SetStreamHeader(
        {.type = capture::FourCC('v', 'i', 'd', 's'), .scale = 1, .rate = 24, .frame = {0, 0, 2, 2}});
    std::uint8_t format[40] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
    EXPECT_TRUE(writer->SetFormat(format, sizeof format));
    return writer;
  }
  static bool WriteFrame(capture::AviWriter& writer) {
    const std::uint8_t frame[16] = {1, 2, 3};
    return writer.WriteFrame(frame, sizeof frame);
  }

  const fs::path folder_;
  const fs::path path_;
};

TEST_F(RecordingFileOnWindows, NewFileHoldsTheFramesAndOneThatNeverHeldAFrameGoesAgain) {
  { EXPECT_TRUE(Writer()); }
  RecordingsEnded();
  EXPECT_TRUE(Entries().empty());
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
    // An empty file holds the name until frame 0 is durable in the new one.
    EXPECT_EQ(Read(path_), "");
    EXPECT_EQ(Entries().size(), 2u) << "the new file waits under its passing name";
    ASSERT_TRUE(WriteFrame(*writer));
    ASSERT_TRUE(WriteFrame(*writer));
  }
  RecordingsEnded();
  EXPECT_EQ(Read(path_).substr(0, 4), "RIFF");
  EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"});
}

TEST_F(RecordingFileOnWindows, OldRecordingStaysUntilFrameZeroIsWrittenThenTheNewOneTakesItsPlace) {
  WriteOld("the old recording");
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  { EXPECT_TRUE(Writer()); }
  RecordingsEnded();
  EXPECT_EQ(Read(path_), "the old recording");
  EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"}) << "the unstarted new file is gone";
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(Read(path_), "the old recording");
    EXPECT_EQ(Entries().size(), 2u) << "the new file waits under its passing name";
    ASSERT_TRUE(WriteFrame(*writer));
    // Until frame 0 is durable; the frame listed after that takes the name.
    for (int frame = 1; frame < 100000 && Read(path_).substr(0, 4) != "RIFF"; ++frame) {
      EXPECT_EQ(Read(path_), "the old recording");
      ASSERT_TRUE(WriteFrame(*writer));
    }
    EXPECT_EQ(Read(path_).substr(0, 4), "RIFF");
    EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"});
    ASSERT_TRUE(WriteFrame(*writer));
  }
  RecordingsEnded();
  EXPECT_EQ(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN})
      << "the old file's attributes go to the new one";
  EXPECT_GT(Read(path_).size(), 100u);
}

// A recorder (avi_record.exe beside the tests) ended with TerminateProcess,
// as taskkill /F ends one, at moments around its replacement of the old
// recording: once the next recorder has started, the path names the old
// recording or the new one every time.
TEST_F(RecordingFileOnWindows, RecorderKilledAroundTheReplacementLeavesTheOldRecordingOrTheNew) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const fs::path recorder = fs::path(self).parent_path() / "avi_record.exe";
  ASSERT_TRUE(fs::exists(recorder));
  for (const DWORD delay : {0, 1, 2, 5, 10, 15, 20}) {
    std::string found;  // per run: the old recording, the new one, or neither
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE("killed " + std::to_string(delay) + " ms after the new file appeared, run " + std::to_string(run));
      fs::remove_all(folder_);
      fs::create_directories(folder_);
      WriteOld("the old recording");
      HANDLE change = FindFirstChangeNotificationW(folder_.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
      ASSERT_NE(change, INVALID_HANDLE_VALUE);
      std::wstring command = L"\"" + recorder.wstring() + L"\" \"" + path_.wstring() + L"\" 64 48 100000 3 1";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                 nullptr, nullptr, &startup, &process));
      // The recorder ends with the test, however the test ends: with this
      // run, and with the test's process through the job it is put in.
      struct Ended {
        PROCESS_INFORMATION& process;
        HANDLE job;
        ~Ended() {
          TerminateProcess(process.hProcess, 9);
          WaitForSingleObject(process.hProcess, INFINITE);
          CloseHandle(process.hThread);
          CloseHandle(process.hProcess);
          CloseHandle(job);
        }
      } ended{process, CreateJobObjectW(nullptr, nullptr)};
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      if (ended.job && SetInformationJobObject(ended.job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        AssignProcessToJobObject(ended.job, process.hProcess);
      ResumeThread(process.hThread);
      // Until the new file appears beside the old one, or has already taken
      // its place (or the recorder ends).
      for (HANDLE events[2] = {change, process.hProcess};;) {
        ASSERT_EQ(WaitForMultipleObjects(2, events, FALSE, 60000), WAIT_OBJECT_0) << "the recorder ended or hung";
        if (Entries().size() > 1 || Read(path_) != "the old recording") break;
        FindNextChangeNotification(change);
      }
      FindCloseChangeNotification(change);
      Sleep(delay);
      TerminateProcess(process.hProcess, 9);
      WaitForSingleObject(process.hProcess, INFINITE);
      // The next start, which gives the name back where a kill left it to no file.
      { EXPECT_TRUE(Writer()); }
      RecordingsEnded();
      const std::string named = Read(path_);
      if (named == "the old recording") {
        found += " old";
      } else if (named.substr(0, 4) == "RIFF" && named.find("00db") != std::string::npos) {
        found += " new";
      } else {
        found += " lost";
        ADD_FAILURE() << "test.avi holds neither recording (" << named.size() << " bytes)";
      }
    }
    std::printf("killed %lu ms after the new file appeared:%s\n", delay, found.c_str());
  }
}

TEST_F(RecordingFileOnWindows, ReadOnlyFileAndOneAnotherRecorderWritesAreRefusedUntouched) {
  WriteOld("keep me");
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Writer());
  EXPECT_EQ(Read(path_), "keep me");
  EXPECT_TRUE(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Entries().size(), 1u);

  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  const auto first = Writer();
  ASSERT_TRUE(first);
  ASSERT_TRUE(WriteFrame(*first));
  EXPECT_FALSE(Writer()) << "a second recorder on the file being written";
  ASSERT_TRUE(WriteFrame(*first));
}

// What a recorder killed between ReplaceFileW's two renames leaves: no
// test.avi, the old recording moved aside, the new file under its passing
// name. The next recorder gives the old recording its name back, then
// replaces it.
TEST_F(RecordingFileOnWindows, OldRecordingAKillLeftAsideTakesItsNameBack) {
  const DWORD gone = ProcessStarted(0);
  ASSERT_NE(gone, 0u);
  std::ofstream(folder_ / capture::PassingName("test.avi", gone, 0, capture::Passing::kOld)) << "the old recording";
  std::ofstream(folder_ / capture::PassingName("test.avi", gone, 0)) << "RIFF and frame 0";
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(Read(path_), "the old recording");
    ASSERT_TRUE(WriteFrame(*writer));
  }
  RecordingsEnded();
  EXPECT_EQ(Read(path_).substr(0, 4), "RIFF");
  EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"});
}

TEST_F(RecordingFileOnWindows, PassingNamesOfGoneRecordersAreRemovedAndOthersKept) {
  WriteOld("old");
  const DWORD ended = ProcessStarted(0);
  HANDLE running = nullptr;  // a process that lives on (suspended) until the test ends it
  const DWORD living = ProcessStarted(&running);
  ASSERT_NE(ended, 0u);
  ASSERT_NE(living, 0u);
  const std::string gone = capture::PassingName("test.avi", ended, 0);
  const std::string live = capture::PassingName("test.avi", GetCurrentProcessId(), 7);
  const std::string another = capture::PassingName("test.avi", living, 0);
  // A gone recorder's new file, and an old recording it set aside, beside a
  // test.avi that exists (so the set-aside one is no longer wanted).
  const std::string goneAside = capture::PassingName("test.avi", ended, 0, capture::Passing::kOld);
  std::ofstream(folder_ / gone) << "stray";
  std::ofstream(folder_ / goneAside) << "set aside";
  std::ofstream(folder_ / live) << "this process's own";
  std::ofstream(folder_ / another) << "a live recorder's";
  fs::create_directory(folder_ / capture::PassingName("test.avi", ended, 1));
  std::ofstream(folder_ / ".other.avi.new-1-0") << "another file's";
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
  }
  RecordingsEnded();
  TerminateProcess(running, 0);
  CloseHandle(running);
  const std::vector<std::string> left = Entries();
  EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), goneAside), 0) << "a set-aside recording was left for good";
  EXPECT_EQ(std::count(left.begin(), left.end(), live), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), another), 1) << "a live recorder's file was removed";
  EXPECT_EQ(left.size(), 5u);  // test.avi, this process's, the live one's, the folder, the other file's
}

// On a small drive of its own (a 4 MiB file system the tests' setup
// mounts at SMALL_DRIVE), filled up but for some room.
class RecordingFileOnAFullDrive : public RecordingFileOnWindows {
 protected:
  RecordingFileOnAFullDrive() : RecordingFileOnWindows(SMALL_DRIVE) {}
  void SetUp() override {
    ULARGE_INTEGER free{}, total{};
    if (!GetDiskFreeSpaceExW(folder_.wstring().c_str(), &free, &total, nullptr) || total.QuadPart > kDrive)
      GTEST_SKIP() << "no small drive of its own here (its setup needs root)";
  }
  std::uint64_t FreeRoom() const {
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExW(folder_.wstring().c_str(), &free, nullptr, nullptr);
    return free.QuadPart;
  }
  // Fills the drive until `room` bytes are left.
  void LeaveRoom(std::uint64_t room) const {
    const std::uint64_t free = FreeRoom();
    ASSERT_GT(free, room);
    std::ofstream(folder_ / "filler", std::ios::binary) << std::string(static_cast<std::size_t>(free - room), 'f');
  }

  static constexpr std::uint64_t kDrive = 4u << 20;
  static constexpr std::size_t kKiB = 1024;
};

// Frame 0 of a new recording that finds the drive full takes the old
// recording's room where that holds what is left to write (the old one then
// goes, replaced), and leaves the old recording whole where it does not.
// (Under Wine a write that does not fit writes what fits first, as on Linux,
// so the drive's free room is under a block by then.)
TEST_F(RecordingFileOnAFullDrive, OldRecordingGivesUpItsRoomOnlyWhereThatMakesTheRoom) {
  struct Case {
    const char* name;
    std::size_t oldSize, room, frame;
    bool replaced;
  };
  const Case cases[] = {
      {"the old recording's room makes it", 1024 * kKiB, 256 * kKiB, 600 * kKiB, true},
      {"nothing makes it", 1024 * kKiB, 256 * kKiB, 2048 * kKiB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder_ / "filler");
    WriteOld(std::string(c.oldSize, 'o'));
    LeaveRoom(c.room);
    {
      const auto writer = Writer();
      ASSERT_TRUE(writer);
      const std::vector<std::uint8_t> frame(c.frame, 0x5A);
      EXPECT_EQ(writer->WriteFrame(frame.data(), static_cast<std::uint32_t>(frame.size())), c.replaced);
    }
    RecordingsEnded();
    const std::string now = Read(path_);
    if (c.replaced)
      EXPECT_EQ(now.substr(0, 4), "RIFF");
    else
      EXPECT_TRUE(now == std::string(c.oldSize, 'o')) << "the old recording was given up for nothing";
    fs::remove(folder_ / "filler");
  }
}

}  // namespace
