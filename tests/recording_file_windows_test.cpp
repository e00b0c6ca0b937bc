// The Windows build's recording file under Wine: a new file or a replacement
// that takes the old one's place only with frame 0 in it, a read-only file
// and a file another recorder writes refused untouched, strays of gone
// recorders removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "capture/AviWriter.h"
#include "capture/PassingName.h"
#include "capture/RiffBuilder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, so a listing of it shows exactly which files a
// writer made, kept or removed.
class RecordingFileOnWindows : public ::testing::Test {
 protected:
  RecordingFileOnWindows() { fs::create_directories(folder_); }
  ~RecordingFileOnWindows() override {
    // Windows refuses to delete a read-only file, so the attribute is cleared first; with no
    // test.avi the call merely fails. An exception from remove_all would end the whole test run,
    // as it would leave a destructor.
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_);
  }

  std::string Path() const { return path_.string(); }
  // A file that cannot be opened reads as an empty string, so the substr(0, 4) checks fail on it
  // rather than throw.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteOld(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  // Folders are listed too, in no set order, so tests compare the whole list only where one name
  // is expected.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  // A writer on the file with a 2 x 2 24-bit format, or null where refused.
  std::unique_ptr<capture::AviWriter> Writer() const {
    std::unique_ptr<capture::AviWriter> writer = capture::AviWriter::Create(Path());
    if (!writer) return nullptr;
    writer->SetStreamHeader(
        {.type = capture::FourCC('v', 'i', 'd', 's'), .scale = 1, .rate = 24, .frame = {0, 0, 2, 2}});
    std::uint8_t format[40] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
    // EXPECT, not ASSERT: a fatal assertion returns void and would not compile in a function with
    // a result.
    EXPECT_TRUE(writer->SetFormat(format, sizeof format));
    return writer;
  }
  static bool WriteFrame(capture::AviWriter& writer) {
    // A row of two 3-byte pixels is 6 bytes, padded to 8; two rows make 16.
    const std::uint8_t frame[16] = {1, 2, 3};
    return writer.WriteFrame(frame, sizeof frame);
  }

  const fs::path folder_ = fs::temp_directory_path() / ("recording file " + std::to_string(std::random_device()()));
  // Declared after folder_, since members are initialized in that order and this one uses it.
  const fs::path path_ = folder_ / "test.avi";
};

TEST_F(RecordingFileOnWindows, NewFileHoldsTheFramesAndOneThatNeverHeldAFrameGoesAgain) {
  { EXPECT_TRUE(Writer()); }
  // The temporary writer was destroyed at the end of its statement, without a frame.
  EXPECT_TRUE(Entries().empty());
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(WriteFrame(*writer));
    ASSERT_TRUE(WriteFrame(*writer));
  }
  EXPECT_EQ(Read(path_).substr(0, 4), "RIFF");
  EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"});
}

TEST_F(RecordingFileOnWindows, OldRecordingStaysUntilFrameZeroIsWrittenThenTheNewOneTakesItsPlace) {
  WriteOld("the old recording");
  // Hidden is a bit that a newly made file would not have, so finding it at the end shows that it
  // was carried over.
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  { EXPECT_TRUE(Writer()); }
  EXPECT_EQ(Read(path_), "the old recording");
  EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"}) << "the unstarted new file is gone";
  {
    const auto writer = Writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(Read(path_), "the old recording");
    EXPECT_EQ(Entries().size(), 2u) << "the new file waits under its passing name";
    ASSERT_TRUE(WriteFrame(*writer));
    // Read with the writer still open: frame 0 makes the exchange, not the closing of the file.
    EXPECT_EQ(Read(path_).substr(0, 4), "RIFF");
    EXPECT_EQ(Entries(), std::vector<std::string>{"test.avi"});
    ASSERT_TRUE(WriteFrame(*writer));
  }
  EXPECT_EQ(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN})
      << "the old file's attributes go to the new one";
  // The old text has 17 characters, so it cannot pass for the new recording.
  EXPECT_GT(Read(path_).size(), 100u);
}

TEST_F(RecordingFileOnWindows, ReadOnlyFileAndOneAnotherRecorderWritesAreRefusedUntouched) {
  WriteOld("keep me");
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Writer());
  EXPECT_EQ(Read(path_), "keep me");
  EXPECT_TRUE(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_READONLY);
  // The refusal left no file under a passing name either.
  EXPECT_EQ(Entries().size(), 1u);

  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  const auto first = Writer();
  ASSERT_TRUE(first);
  ASSERT_TRUE(WriteFrame(*first));
  // Asked only after frame 0, because until then test.avi is still the old file and not the one
  // being written.
  EXPECT_FALSE(Writer()) << "a second recorder on the file being written";
  ASSERT_TRUE(WriteFrame(*first));
}

TEST_F(RecordingFileOnWindows, PassingNamesOfGoneRecordersAreRemovedAndOthersKept) {
  WriteOld("old");
  // A process started and ended here: its pid names no process now.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets a mutable buffer and not a literal.
  std::wstring command = L"cmd.exe /c exit";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  // An open process handle keeps the pid in use, so it is closed before a writer looks at the
  // names.
  CloseHandle(process.hProcess);
  const std::string gone = capture::PassingName("test.avi", process.dwProcessId, 0);
  const std::string live = capture::PassingName("test.avi", GetCurrentProcessId(), 7);
  std::ofstream(folder_ / gone) << "stray";
  std::ofstream(folder_ / live) << "this process's own";
  // Has the ended process's pid as well, but is a folder, and so is expected to stay.
  fs::create_directory(folder_ / capture::PassingName("test.avi", process.dwProcessId, 1));
  std::ofstream(folder_ / ".other.avi.new-1-0") << "another file's";
  {
    // No frame is written: creating and closing a writer is enough to clear the stray.
    const auto writer = Writer();
    ASSERT_TRUE(writer);
  }
  const std::vector<std::string> left = Entries();
  EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), live), 1);
  EXPECT_EQ(left.size(), 4u);  // test.avi, this process's, the folder, the other file's
}

}  // namespace
