// The Windows build's program under Wine, on a private Xvfb with openbox
// (Wine needs a window manager for the focus), driven from outside as on
// Linux: its window, the cube, F1 ... F1 and what every reader makes of the
// recording, the texture's box, a read-only test.avi, taskkill /F midway,
// log-off, Esc.
// The executable comes from $TEXTURE_DEMO_WINDOWS (the Windows build's), the
// form's own tests from $TEXTURE_DEMO_WINDOWS_FORM_TESTS.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "tests/support/DecodedFrames.h"
#include "tests/support/PlatformAviReader.h"
#include "tests/support/Program.h"
#include "tests/support/RiffReader.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const char* const kCaption = "TTexture demo";

// The program with fan3.jpg (unless left out) in a folder of the test's own,
// where it records; Wine in the build's prefix.
class WindowsProgram : public ::testing::Test {
 protected:
  void SetUpFolder(bool withTexture = true) {
    const fs::path exe = RequiredPath("TEXTURE_DEMO_WINDOWS");
    fs::create_directories(folder_);
    fs::copy_file(exe, folder_ / "texture-demo.exe");
    if (withTexture) fs::copy_file(exe.parent_path() / "fan3.jpg", folder_ / "fan3.jpg");
  }
  ~WindowsProgram() override { fs::remove_all(folder_); }

  // With `slowSyncs`, every sync the program makes takes 300 ms more.
  std::unique_ptr<RunningProgram> Start(bool slowSyncs = false) {
    std::vector<std::string> command{WINE_RUN, (folder_ / "texture-demo.exe").string()};
    if (slowSyncs) command.insert(command.begin(), {"LD_PRELOAD=" SLOW_SYNC, "SLOW_SYNC_MS=300"});
    return std::make_unique<RunningProgram>("/usr/bin/env", command);
  }
  std::string Recording() const { return (folder_ / "test.avi").string(); }
  // F1, then `frames` frames more in the recording.
  bool RecordFrames(unsigned long window, int frames) const {
    return testing_support::RecordFrames(window, Recording(), frames);
  }

  const fs::path folder_ =
      fs::temp_directory_path() / ("windows program " + std::to_string(getpid()) + " " +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(WindowsProgram, WindowCaptionSizeAndTurningCubeThenEscapeEndsIt) {
  SetUpFolder();
  auto program = Start();
  const unsigned long window = WaitForWindow(kCaption);
  ASSERT_NE(window, 0u) << "no window captioned " << kCaption;
  const std::string info = CommandOutput("xwininfo -id " + std::to_string(window));
  EXPECT_EQ(XwininfoField(info, "Width"), 320);
  EXPECT_EQ(XwininfoField(info, "Height"), 240);
  const std::vector<std::uint8_t> first = WaitForDrawnPicture(window);
  EXPECT_GT(LitPixels(first), 2000) << "no cube drawn";
  EXPECT_TRUE(WaitUntil([&] { return Screenshot(window) != first; })) << "the cube does not turn";
  PressKeys(window, "Escape");
  EXPECT_EQ(program->WaitForExit(20000), 0);
}

TEST_F(WindowsProgram, F1TwiceRecordsAFileThatEveryReaderReadsWhole) {
  SetUpFolder();
  auto program = Start();
  const unsigned long window = WaitForDrawnWindow();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(RecordFrames(window, 24));
  PressKeys(window, "F1");
  ASSERT_TRUE(CaptionBecomes(window, "Not capturing...."));
  PressKeys(window, "Escape");
  ASSERT_EQ(program->WaitForExit(20000), 0);

  const int frames = FfprobePacketCount(Recording());
  EXPECT_GE(frames, 24);
  EXPECT_EQ(FfmpegFrameCount(Recording()), frames);
  EXPECT_EQ(GStreamerPacketCount(Recording()), frames);
  ExpectReadByPlatformAviServices(Recording(), static_cast<std::uint32_t>(frames));
  const std::vector<std::uint8_t> frame = FfmpegFrame(Recording(), frames / 2);
  ASSERT_EQ(frame.size(), 320u * 240u * 3u);
  EXPECT_GT(LitPixels(frame), 2000) << "the recorded frames hold no cube";
}

TEST_F(WindowsProgram, WithoutItsTextureTheBmpUnitBoxComesThenTheCubeTurnsUntextured) {
  SetUpFolder(false);
  auto program = Start();
  const unsigned long box = WaitForWindow("BMP Unit");
  ASSERT_NE(box, 0u) << "no box for the missing fan3.jpg";
  PressKeys(box, "Return");
  const unsigned long window = WaitForWindow(kCaption);
  ASSERT_NE(window, 0u);
  const std::vector<std::uint8_t> first = WaitForDrawnPicture(window);
  EXPECT_TRUE(WaitUntil([&] { return Screenshot(window) != first; })) << "the cube does not turn";
  PressKeys(window, "Escape");
  EXPECT_EQ(program->WaitForExit(20000), 0);
}

// The box is the platform's own, which keeps the forms from input while it
// is up: F1 and Esc sent to the window then do nothing. Nothing records
// after the failed start: the caption says so.
TEST_F(WindowsProgram, ReadOnlyRecordingIsRefusedUntouchedAndTheFormTakesNoKeyWhileTheBoxIsUp) {
  SetUpFolder();
  std::ofstream(Recording()) << "an old recording";
  chmod(Recording().c_str(), 0444);  // Wine's read-only attribute
  auto program = Start();
  const unsigned long window = WaitForDrawnWindow();
  ASSERT_NE(window, 0u);
  PressKeys(window, "F1");
  const unsigned long box = WaitForWindow("texture-demo");  // the error box, captioned with the program's name
  ASSERT_NE(box, 0u) << "no box for the refused recording";
  std::ifstream old(Recording());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an old recording");
  for (const char* key : {"F1", "Escape"}) {
    // Real key presses (Wine passes over sent ones) with the window given
    // the focus as far as the window manager lets it.
    CommandOutput("xdotool windowactivate " + std::to_string(window) + " windowfocus " + std::to_string(window) +
                  " key " + key + " 2>/dev/null");
    EXPECT_EQ(Caption(window), "Not capturing....") << key;
    EXPECT_TRUE(program->Running()) << key;
  }
  PressKeys(box, "Return");
  EXPECT_TRUE(WaitUntil([&] { return CommandOutput("xdotool search --onlyvisible --name '^texture-demo$'").empty(); }));
  EXPECT_TRUE(program->Running());
  PressKeys(window, "Escape");
  EXPECT_EQ(program->WaitForExit(20000), 0);
}

// The window's close command, from the title bar's button or from taskkill
// (without /F), and the end of the session (wineboot's, as at log-off:
// WM_QUERYENDSESSION, then WM_ENDSESSION) end the program as Esc does: the
// recording is complete. The syncs are slowed so that a program that ended
// before its last writes had been made would show it.
TEST_F(WindowsProgram, CloseCommandWhileRecordingLeavesACompleteFile) {
  const std::pair<const char*, std::function<void(unsigned long)>> commands[] = {
      {"window manager", [](unsigned long window) { SendCloseCommand(window); }},
      {"taskkill", [](unsigned long) { CommandOutput(std::string(WINE64) + " taskkill /IM texture-demo.exe"); }},
      {"log-off", [](unsigned long) { CommandOutput(std::string(WINE64) + " wineboot --end-session"); }},
  };
  SetUpFolder();
  for (const auto& [name, close] : commands) {
    SCOPED_TRACE(name);
    fs::remove(Recording());
    auto program = Start(true);
    const unsigned long window = WaitForDrawnWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(RecordFrames(window, 24));
    close(window);
    ASSERT_EQ(program->WaitForExit(20000), 0);
    const int frames = FfprobePacketCount(Recording());
    EXPECT_GE(frames, 24);
    // Completed by the program: a process ended from outside leaves every
    // frame readable, and exits with 0 under Wine, but its file has no 'idx1'.
    EXPECT_EQ(RiffFile(Recording(), false).Part(0).Get("idx1").size / 16, static_cast<std::uint32_t>(frames));
    ExpectReadByPlatformAviServices(Recording(), static_cast<std::uint32_t>(frames));
  }
}

TEST_F(WindowsProgram, ForcedEndWhileRecordingLeavesEveryWholeFrameReadable) {
  SetUpFolder();
  auto program = Start();
  const unsigned long window = WaitForDrawnWindow();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(RecordFrames(window, 30));
  // TerminateProcess: nothing of the program runs after it.
  CommandOutput(std::string(WINE64) + " taskkill /F /IM texture-demo.exe");
  ASSERT_TRUE(program->WaitForExit(20000)) << "taskkill /F left the program running";
  const int frames = FfprobePacketCount(Recording());
  EXPECT_GE(frames, 30);
  EXPECT_GE(FfmpegFrameCount(Recording()), 30);
  EXPECT_GE(GStreamerPacketCount(Recording()), 29);
}

// The Windows build's recorder (avi_record.exe) under Wine on a 64 MB
// drive: a recording that filled it leaves room for the next, which gives
// the old recording up for it.
TEST(WindowsRecorder, RecordingAfterOneThatFilledTheDriveRecordsNormally) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small drive";
  const fs::path recorder = fs::path(RequiredPath("TEXTURE_DEMO_WINDOWS")).parent_path() / "avi_record.exe";
  const fs::path drive = fs::temp_directory_path() / ("windows small drive " + std::to_string(getpid()));
  const std::string image = drive.string() + ".img";
  fs::create_directories(drive);
  const bool mounted =
      std::system(("truncate -s 64M " + ShellWord(image) + " && mkfs.ext4 -q -F " + ShellWord(image) +
                   " && mount -o loop " + ShellWord(image) + " " + ShellWord(drive.string()) + " >/dev/null 2>&1")
                      .c_str()) == 0;
  fs::remove(image);  // the mount keeps it until it is unmounted
  if (!mounted) {
    fs::remove_all(drive);
    GTEST_SKIP() << "cannot mount an ext4 image here (needs loop devices)";
  }
  const auto record = [&](int frames) {
    return CommandOutput(ShellWord(WINE_RUN) + " " + ShellWord(recorder.string()) + " " +
                         ShellWord("Z:" + (drive / "test.avi").string()) + " 320 240 " + std::to_string(frames) +
                         " 3 0 2>/dev/null");
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_NE(record(100000).find("error Could not add frame"), std::string::npos) << "the drive never filled";
    EXPECT_NE(record(20).find("stopped 20"), std::string::npos);
    EXPECT_EQ(RecordedFrames((drive / "test.avi").string()), 20u);
  }
  umount2(drive.c_str(), MNT_DETACH);
  fs::remove_all(drive);
}

// The form's own tests (tests/windows_form_tests/) in Wine on this desktop.
TEST(WindowsForm, TestsInTheFormsOwnProcessPass) {
  RunningProgram tests(WINE_RUN, {RequiredPath("TEXTURE_DEMO_WINDOWS_FORM_TESTS")});
  std::string output;
  while (const std::optional<std::string> line = tests.ReadLine()) output += *line + "\n";
  EXPECT_EQ(tests.WaitForExit(20000), 0) << output;
  // A process ended midway may still exit with 0 (the console's default
  // handler does): the summary says whether all ran and passed.
  EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[  FAILED  ]"), std::string::npos) << output;
}

}  // namespace
