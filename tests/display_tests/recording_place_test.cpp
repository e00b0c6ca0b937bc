// Where F1 records for an installed program: into the user's videos folder;
// for a copy of the program's folder, beside the program. A message box stops
// nothing: the cube turns behind it and a close signal ends the program as
// it does without one, and the forms take no input while it is up. The
// command's own arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/DecodedFrames.h"
#include "tests/support/Desktop.h"
#include "tests/support/Program.h"
#include "tests/support/RiffReader.h"

namespace {

using testing_support::CommandOutput;
using testing_support::RunningProgram;
using testing_support::ShellWord;

constexpr uid_t kUser = 65534;  // nobody: owns nothing the test does not give it

// The text of a message box, as the box publishes it.
std::string BoxText(unsigned long box) {
  const std::string property = CommandOutput("xprop -id " + std::to_string(box) + " _MESSAGE_TEXT");
  const std::size_t open = property.find('"');
  return open == std::string::npos ? property : property.substr(open + 1, property.rfind('"') - open - 1);
}

// What the program shows once F1 is pressed with its cube drawn: its window,
// the message box that answers, and the box's text.
struct BoxAfterF1 {
  unsigned long window = 0, box = 0;
  std::string text;
};

BoxAfterF1 PressF1UntilABox() {
  BoxAfterF1 seen;
  seen.window = testing_support::WaitForWindow("TTexture demo");
  if (!seen.window) return seen;
  testing_support::WaitForDrawnPicture(seen.window);
  testing_support::PressKeys(seen.window, "F1");
  seen.box = testing_support::WaitForWindow("texture-demo");
  if (seen.box) seen.text = BoxText(seen.box);
  return seen;
}

// The program's window changes its picture: the cube turns.
bool CubeTurns(unsigned long window) {
  const std::vector<std::uint8_t> first = testing_support::WaitForDrawnPicture(window);
  return testing_support::WaitUntil([&] { return testing_support::Screenshot(window) != first; });
}

class RecordingPlace : public ::testing::Test {
 protected:
  RecordingPlace() {
    std::filesystem::create_directories(home);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    installed = CommandOutput("cmake --install " + ShellWord(TEXTURE_DEMO_BUILD_DIR) + " --prefix " +
                              ShellWord(prefix) + " >/dev/null 2>&1; echo $?") == "0";
    if (chown(home.c_str(), kUser, kUser) != 0) installed = false;
  }
  ~RecordingPlace() override { std::filesystem::remove_all(root); }

  // The installed command run as the user, with their home and the
  // environment variables given ("NAME=value").
  std::unique_ptr<RunningProgram> StartAsUser(const std::string& program, const std::vector<std::string>& env = {}) {
    std::vector<std::string> arguments = {"--reuid=" + std::to_string(kUser),
                                          "--regid=" + std::to_string(kUser),
                                          "--clear-groups",
                                          "--",
                                          "/usr/bin/env",
                                          "-u",
                                          "XDG_CONFIG_HOME",
                                          "HOME=" + home};
    arguments.insert(arguments.end(), env.begin(), env.end());
    // A sanitizer build's leak suppressions, copied where the user may read
    // them; the file's path may stand in double quotes.
    const std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    if (std::size_t at = lsan.find("suppressions="); at != std::string::npos) {
      at += 13;
      const bool quoted = lsan[at] == '"';
      at += quoted;
      const std::string file = lsan.substr(at, lsan.find(quoted ? '"' : ':', at) - at);
      std::filesystem::copy_file(file, root + "/lsan.supp", std::filesystem::copy_options::overwrite_existing);
      arguments.push_back("LSAN_OPTIONS=suppressions=" + root + "/lsan.supp:print_suppressions=0");
    }
    arguments.push_back(program);
    return std::make_unique<RunningProgram>("/usr/bin/setpriv", arguments);
  }

  // F1, ten frames or more recorded into `recording`, F1, Escape.
  static void RecordTenFrames(RunningProgram& program, const std::string& recording) {
    const unsigned long window = testing_support::WaitForWindow("TTexture demo");
    ASSERT_NE(window, 0ul);
    ASSERT_GT(testing_support::LitPixels(testing_support::WaitForDrawnPicture(window)), 2000);
    testing_support::PressKeys(window, "F1");
    EXPECT_TRUE(testing_support::WaitForMoreFrames(recording, 10)) << recording;
    testing_support::PressKeys(window, "F1 Escape");
    EXPECT_EQ(program.WaitForExit(10000), 0);
    EXPECT_GE(testing_support::FfmpegFrameCount(recording), 10);
  }

  const std::string root = testing::TempDir() + "recording_place_test_" + std::to_string(getpid());
  const std::string prefix = root + "/usr";
  const std::string command = prefix + "/bin/texture-demo";
  const std::string home = root + "/home";
  bool installed = false;
};

TEST_F(RecordingPlace, UserWhoMayNotWriteTheProgramFolderRecordsIntoTheirVideosFolder) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  if (getuid() != 0) GTEST_SKIP() << "acts as another user: needs root";
  ASSERT_TRUE(installed);
  // Where user-dirs.dirs names one, that folder (made with the umask's mode);
  // without the file, ~/Videos.
  const std::string config = home + "/.config";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                            << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                            << "XDG_VIDEOS_DIR=\"$HOME/My films/new\"\n";
  for (const std::string& videos : {home + "/My films/new", home + "/Videos"}) {
    SCOPED_TRACE(videos);
    const auto program = StartAsUser(command);
    RecordTenFrames(*program, videos + "/test.avi");
    struct stat folder {};
    ASSERT_EQ(stat(videos.c_str(), &folder), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(folder.st_mode & 07777, 0777 & ~mask);
    EXPECT_EQ(folder.st_uid, kUser);
    EXPECT_FALSE(std::filesystem::exists(prefix + "/lib/texture-demo/test.avi"));
    std::filesystem::remove_all(config);
  }
}

// A copy of the program's folder that a user made records beside the
// program: a test.avi its owner made read-only there is refused, untouched;
// the box names it, the cube turns behind the box, and SIGTERM ends the
// program with status 0.
TEST_F(RecordingPlace, WriteProtectedRecordingBesideTheProgramIsRefusedAndTheCubeTurnsBehindTheBox) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  if (getuid() != 0) GTEST_SKIP() << "acts as another user: needs root";
  ASSERT_TRUE(installed);
  const std::string folder = root + "/copy of the program";
  const std::string recording = folder + "/test.avi";
  std::filesystem::copy(prefix + "/lib/texture-demo", folder);
  std::ofstream(recording) << "an old recording";
  ASSERT_EQ(chmod(recording.c_str(), 0444), 0);
  ASSERT_EQ(CommandOutput("chown -R " + std::to_string(kUser) + " " + ShellWord(folder) + "; echo $?"), "0");
  const auto program = StartAsUser(folder + "/texture-demo");
  const BoxAfterF1 seen = PressF1UntilABox();
  ASSERT_NE(seen.box, 0ul);
  EXPECT_EQ(seen.text, "Could not open/create AVI file " + recording);
  EXPECT_TRUE(CubeTurns(seen.window)) << "the cube stood still behind the box";
  // The ticks behind the box raise no box of their own.
  EXPECT_EQ(CommandOutput("xdotool search --onlyvisible --name '^texture-demo$' | wc -l"), "1");
  program->Kill(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10000), 0);
  std::ifstream old(recording);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an old recording");
  EXPECT_FALSE(std::filesystem::exists(home + "/Videos"));
}

// A recording whose frame meets a file-size limit raises a box and ends the
// recording; SIGTERM with the box up leaves the file complete with every
// frame written and exits with status 0.
TEST(MessageBoxUp, CloseSignalEndsTheProgramWithACompleteRecording) {
  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
  std::filesystem::remove(recording);
  // Room for the headers and about twenty frames.
  RunningProgram program("/usr/bin/prlimit", {"--fsize=5000000", TEXTURE_DEMO});
  const BoxAfterF1 seen = PressF1UntilABox();
  ASSERT_NE(seen.box, 0ul);
  EXPECT_EQ(seen.text, "Could not add frame");
  program.Kill(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10000), 0);
  const testing_support::RiffFile file(recording, true);
  const auto frames = testing_support::FramesOnDisk(file);
  EXPECT_GT(frames.size(), 5u);
  EXPECT_EQ(testing_support::ReadOpenDmlIndexes(file), frames);
  EXPECT_EQ(testing_support::FfmpegFrameCount(recording), static_cast<int>(frames.size()));
  std::filesystem::remove(recording);
}

// A frame that cannot be written (a file-size limit) raises one box and
// ends the recording; frame 0's keeps the old recording as it was. Either
// way the cube goes on turning, and once the limit is lifted the next F1
// records.
TEST(FailedFrame, OneBoxTheCubeTurnsAndTheNextRecordingHasItsFrames) {
  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
  struct Case {
    const char* name;
    const char* limit;
    const char* caption;   // after the box
    const char* toRecord;  // the keys that start the next recording
  };
  for (const Case& c : {Case{"frame 0", "100000", "Not capturing....", "F1"},
                        Case{"a later frame", "5000000", "Not capturing....", "F1"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(recording);
    std::ofstream(recording) << "an old recording";
    // The soft limit only, which the program's user may lift again.
    RunningProgram program("/usr/bin/prlimit", {std::string("--fsize=") + c.limit + ":unlimited", TEXTURE_DEMO});
    const BoxAfterF1 seen = PressF1UntilABox();
    ASSERT_NE(seen.box, 0ul);
    EXPECT_EQ(seen.text, "Could not add frame");
    testing_support::PressKeys(seen.box, "Return");
    ASSERT_TRUE(testing_support::WaitUntil(
        [] { return CommandOutput("xdotool search --onlyvisible --name '^texture-demo$'").empty(); }));
    EXPECT_TRUE(CubeTurns(seen.window)) << "the cube stood still after the box";
    EXPECT_TRUE(CubeTurns(seen.window));
    EXPECT_EQ(CommandOutput("xdotool search --onlyvisible --name '^texture-demo$'"), "") << "a second box";
    EXPECT_EQ(CommandOutput("xdotool getwindowname " + std::to_string(seen.window)), c.caption);
    if (c.limit == std::string("100000")) {
      std::ifstream old(recording);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an old recording");
    }
    ASSERT_EQ(CommandOutput("prlimit --pid " + std::to_string(program.Pid()) + " --fsize=unlimited; echo $?"), "0");
    testing_support::PressKeys(seen.window, c.toRecord);
    EXPECT_TRUE(testing_support::WaitForMoreFrames(recording, 10));
    testing_support::PressKeys(seen.window, "F1 Escape");
    EXPECT_EQ(program.WaitForExit(10000), 0);
    EXPECT_GE(testing_support::FfmpegFrameCount(recording), 10);
  }
  std::filesystem::remove(recording);
}

// The forms take no input while a box is up: F1, Esc, a click and the close
// command sent to the main window behind the box change nothing, and once
// the box is dismissed the same input acts again. The box is the refusal of
// a test.avi that no one may write; the box's dismissal is dispatched after
// what was sent to the window before it, so what is up then tells (an F1
// that reached the form would have raised the box again).
TEST(MessageBoxUp, TheFormsTakeNoInputUntilTheBoxIsDismissed) {
  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
  std::filesystem::remove(recording);
  std::ofstream(recording) << "an old recording";
  // Gone however the test ends: the other tests record there.
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove(path); }
  } removed{recording};
  ASSERT_EQ(chmod(recording.c_str(), 0444), 0);
  const auto caption = [](unsigned long window) {
    return CommandOutput("xdotool getwindowname " + std::to_string(window));
  };
  struct Input {
    const char* name;
    std::function<void(unsigned long window)> send;
    // What the input does once the box is gone: the box again, nothing
    // (the caption it leaves), or the program's end.
    bool raisesTheBox;
    bool endsTheProgram;
  };
  const Input inputs[] = {
      {"F1", [](unsigned long window) { testing_support::PressKeys(window, "F1"); }, true, false},
      {"Escape", [](unsigned long window) { testing_support::PressKeys(window, "Escape"); }, false, true},
      {"click", [](unsigned long window) { CommandOutput("xdotool click --window " + std::to_string(window) + " 1"); },
       false, false},
      {"close command", testing_support::SendCloseCommand, false, true},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    RunningProgram program(TEXTURE_DEMO);
    const BoxAfterF1 seen = PressF1UntilABox();
    ASSERT_NE(seen.box, 0ul);
    ASSERT_EQ(seen.text, "Could not open/create AVI file " + recording);
    input.send(seen.window);
    testing_support::PressKeys(seen.box, "Return");
    ASSERT_TRUE(testing_support::WaitUntil(
        [] { return CommandOutput("xdotool search --onlyvisible --name '^texture-demo$'").empty(); }));
    EXPECT_TRUE(program.Running()) << "the input behind the box ended the program";
    EXPECT_EQ(caption(seen.window), "Not capturing....") << "the input behind the box reached the form";

    input.send(seen.window);
    if (input.endsTheProgram) {
      EXPECT_EQ(program.WaitForExit(10000), 0);
      continue;
    }
    if (input.raisesTheBox) {
      EXPECT_NE(testing_support::WaitForWindow("texture-demo"), 0ul);
    }
    EXPECT_EQ(caption(seen.window), "Not capturing....");
    program.Kill(SIGTERM);
    EXPECT_EQ(program.WaitForExit(10000), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(recording), std::string("an old recording").size());
}

// The picture's load failure shows its box before the window: a close
// signal then ends the program, status 0, no window shown.
TEST_F(RecordingPlace, CloseSignalDuringTheTextureBoxEndsTheProgram) {
  if (testing_support::UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  ASSERT_TRUE(installed);
  std::filesystem::remove(prefix + "/lib/texture-demo/fan3.jpg");
  RunningProgram program(command);
  const unsigned long box = testing_support::WaitForWindow("BMP Unit");
  ASSERT_NE(box, 0ul);
  program.Kill(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// --help and --version answer without a display (status 1 where the answer
// cannot be written); anything else is refused with status 2. None opens a
// window.
TEST(Command, AnswersHelpAndVersionAndRefusesOtherArguments) {
  const std::string run = "env -u DISPLAY " + ShellWord(TEXTURE_DEMO);
  for (const char* help : {"--help", "-h"}) {
    const std::string usage = CommandOutput(run + " " + help + "; echo status $?");
    EXPECT_EQ(usage.rfind("Usage: texture-demo [-h | --help | --version]\n", 0), 0u) << usage;
    for (const char* told : {"F1", "Esc", "test.avi", "videos folder", "status 0"})
      EXPECT_NE(usage.find(told), std::string::npos) << told << " in\n" << usage;
  }
  EXPECT_EQ(CommandOutput(run + " --version; echo status $?"), "texture-demo 1.0.0\nstatus 0");
  // An answer that cannot be written fails, as for any command.
  for (const char* option : {"--help", "--version"})
    EXPECT_EQ(CommandOutput(run + " " + option + " 2>&1 >/dev/full; echo status $?"),
              "texture-demo: write error: No space left on device\nstatus 1")
        << option;
  struct Refused {
    const char* arguments;
    const char* named;
  };
  for (const Refused& refused :
       {Refused{"foo", "foo"}, Refused{"--help --verbose", "--verbose"}, Refused{"--version --version", "--version"}})
    EXPECT_EQ(CommandOutput(run + " " + refused.arguments + " 2>&1 >/dev/null; echo status $?"),
              std::string("texture-demo: unexpected argument '") + refused.named + "' (try --help)\nstatus 2")
        << refused.arguments;
}

}  // namespace
