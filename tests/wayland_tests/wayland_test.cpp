// The real program on Wayland with no X server: under a private headless
// sway, driven by a virtual keyboard and the compositor's own commands; and
// under headless weston, which draws no decorations and takes no keys from
// outside.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/DecodedFrames.h"
#include "tests/support/Program.h"
#include "tests/support/SwayServer.h"
#include "tests/support/WestonServer.h"
#include "tests/support/XvfbServer.h"

namespace {

using testing_support::RunningProgram;
using testing_support::SwayServer;
using testing_support::SwayView;
using testing_support::WaitUntil;

const std::string kRecording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";

class WaylandProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sway.Started()) << "sway did not start";
    std::filesystem::remove(kRecording);
  }
  void TearDown() override {
    std::filesystem::remove(kRecording);
    for (const std::filesystem::path& folder : copies) std::filesystem::remove_all(folder);
  }

  // The main window once it shows a drawn cube and has the keyboard.
  SwayView DrawnWindow() {
    std::optional<SwayView> view = sway.WaitForView("TTexture demo");
    if (!view) {
      ADD_FAILURE() << "no window titled \"TTexture demo\"";
      return {};
    }
    EXPECT_TRUE(WaitUntil([&] { return testing_support::LitPixels(sway.Screenshot(*view)) > 2000; }));
    EXPECT_TRUE(WaitUntil([&] { return (view = sway.View("TTexture demo")) && view->focused; }));
    return view.value_or(SwayView{});
  }
  bool TitleBecomes(const std::string& title) { return sway.WaitForView(title).has_value(); }
  // What the compositor shows, for a failure's message.
  std::string Shown() const {
    std::string shown = "the compositor shows";
    for (const SwayView& view : sway.Views())
      shown += " \"" + view.name + "\" (" + view.type + (view.focused ? ", focused" : "") + ")";
    return shown;
  }
  // A folder of its own with a copy of the program in it, and `picture` as
  // its fan3.jpg where given; removed with the test.
  std::filesystem::path ProgramCopy(const std::string& name, const std::filesystem::path& picture = {}) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(TEXTURE_DEMO, folder / "texture-demo");
    if (!picture.empty()) std::filesystem::copy_file(picture, folder / "fan3.jpg");
    copies.push_back(folder);
    return folder;
  }

  // F1, frames recorded, then what ends the recording.
  void StartRecording() {
    ASSERT_TRUE(sway.PressKey("F1"));
    ASSERT_TRUE(TitleBecomes("Capture in progress...")) << Shown();
    ASSERT_TRUE(testing_support::WaitForMoreFrames(kRecording, 10));
  }
  // Every reader finds the same frames, each a drawn picture of 320 x 240.
  static void ExpectWholeRecording() {
    const int frames = testing_support::FfprobePacketCount(kRecording);
    EXPECT_GE(frames, 10);
    EXPECT_EQ(testing_support::FfmpegFrameCount(kRecording), frames);
    EXPECT_EQ(testing_support::GStreamerPacketCount(kRecording), frames);
    EXPECT_GT(testing_support::LitPixels(testing_support::FfmpegFrame(kRecording, 0)), 2000);
  }

  SwayServer sway;
  std::vector<std::filesystem::path> copies;  // of the program, made by ProgramCopy
};

TEST_F(WaylandProgramTest, WindowIsAFixedToplevelWithItsTitleAndTheCubeTurns) {
  RunningProgram program(TEXTURE_DEMO);
  const SwayView view = DrawnWindow();
  EXPECT_EQ(view.appId, "texture-demo");
  EXPECT_EQ(view.shell, "xdg_shell");
  // Fixed in size, so sway floats it at that size rather than tiling it.
  EXPECT_EQ(view.type, "floating_con");
  EXPECT_EQ(view.width, 320);
  EXPECT_EQ(view.height, 240);
  EXPECT_EQ(view.pid, program.Pid());
  const std::vector<std::uint8_t> first = sway.Screenshot(view);
  EXPECT_TRUE(WaitUntil([&] { return sway.Screenshot(view) != first; })) << "the cube does not turn";
  ASSERT_TRUE(sway.PressKey("Escape"));
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

TEST_F(WaylandProgramTest, F1RecordsUntilF1AndEveryReaderReadsTheRecording) {
  RunningProgram program(TEXTURE_DEMO);
  DrawnWindow();
  StartRecording();
  ASSERT_TRUE(sway.PressKey("F1"));
  EXPECT_TRUE(TitleBecomes("Not capturing...."));
  ASSERT_TRUE(sway.PressKey("Escape"));
  EXPECT_EQ(program.WaitForExit(10000), 0);
  ExpectWholeRecording();
}

// Hidden by the compositor (sway's scratchpad), the window goes on
// recording whole frames: the kept ones, since nothing shows them.
TEST_F(WaylandProgramTest, AHiddenWindowGoesOnRecordingWholeFrames) {
  RunningProgram program(TEXTURE_DEMO);
  DrawnWindow();
  StartRecording();
  ASSERT_TRUE(sway.Command("[app_id=texture-demo] move scratchpad"));
  ASSERT_TRUE(WaitUntil([&] {
    const std::optional<SwayView> view = sway.View("Capture in progress...");
    return view && !view->visible;
  }));
  const int before = testing_support::FfprobePacketCount(kRecording);
  ASSERT_TRUE(testing_support::WaitForMoreFrames(kRecording, 10)) << "no frames while hidden";
  program.Kill(SIGTERM);
  EXPECT_EQ(program.WaitForExit(20000), 0);
  ExpectWholeRecording();
  const int frames = testing_support::FfprobePacketCount(kRecording);
  EXPECT_GT(testing_support::LitPixels(testing_support::FfmpegFrame(kRecording, frames - 1)), 2000)
      << "frame " << frames - 1 << " of " << frames << " (hidden from frame " << before << ") is dark";
}

// The close request, SIGTERM and the compositor's end each end a recording
// whole; only the last is a failure of the program's.
TEST_F(WaylandProgramTest, EveryEndCompletesTheRecording) {
  struct Case {
    const char* name;
    std::function<void(SwayServer&, RunningProgram&)> end;
    int status;
  };
  const Case cases[] = {
      {"close request", [](SwayServer& s, RunningProgram&) { ASSERT_TRUE(s.Command("[app_id=texture-demo] kill")); },
       0},
      {"SIGTERM", [](SwayServer&, RunningProgram& p) { p.Kill(SIGTERM); }, 0},
      {"compositor killed", [](SwayServer& s, RunningProgram&) { s.Kill(SIGKILL); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(kRecording);
    RunningProgram program(TEXTURE_DEMO, {}, true);
    DrawnWindow();
    StartRecording();
    c.end(sway, program);
    EXPECT_EQ(program.WaitForExit(20000), c.status) << program.ErrorOutput();
    ExpectWholeRecording();
  }
}

// Without its picture the program shows the "BMP Unit" box: it has the keys
// until Return dismisses it, then the window takes F1 again.
TEST_F(WaylandProgramTest, BoxTakesTheKeysUntilReturnDismissesIt) {
  const std::filesystem::path folder = ProgramCopy("wayland-box-test");
  RunningProgram program((folder / "texture-demo").string());
  std::optional<SwayView> box = sway.WaitForView("BMP Unit");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->type, "floating_con");
  EXPECT_GT(testing_support::LitPixels(sway.Screenshot(*box)), box->width * box->height / 2) << "no box drawn";
  ASSERT_TRUE(WaitUntil([&] { return (box = sway.View("BMP Unit")) && box->focused; })) << "the box has no keys";
  ASSERT_TRUE(sway.PressKey("F1"));
  ASSERT_TRUE(sway.PressKey("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !sway.View("BMP Unit"); })) << "the box is still up";
  DrawnWindow();
  const std::vector<SwayView> views = sway.Views();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].name, "TTexture demo") << "F1 reached the window behind the box";
  ASSERT_TRUE(sway.PressKey("F1"));
  EXPECT_TRUE(TitleBecomes("Capture in progress..."));
  ASSERT_TRUE(sway.PressKey("Escape"));
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// A picture libjpeg cannot decode ends the form's start-up with the error's
// box; once it is dismissed the window is shown all the same (its
// background, as on X11), has the keys, and Esc ends the program.
TEST_F(WaylandProgramTest, WindowWhoseStartUpFailedIsShownAndEscEndsIt) {
  const std::filesystem::path folder = ProgramCopy("wayland-undrawn-test");
  std::ofstream(folder / "fan3.jpg").close();
  RunningProgram program((folder / "texture-demo").string());
  std::optional<SwayView> box = sway.WaitForView("texture-demo");
  ASSERT_TRUE(box) << "no error box";
  ASSERT_TRUE(WaitUntil([&] { return (box = sway.View("texture-demo")) && box->focused; })) << "the box has no keys";
  ASSERT_TRUE(sway.PressKey("Return"));
  std::optional<SwayView> window;
  EXPECT_TRUE(WaitUntil([&] { return (window = sway.View("TTexture demo")) && window->focused; }))
      << "the window is not shown with the keys; " << Shown();
  ASSERT_TRUE(sway.PressKey("Escape"));
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// A box with no owner that comes up while the window is shown (here F1's
// error: test.avi is a folder) belongs to the window: the compositor keeps
// it with the window (xdg_toplevel.set_parent, read from the protocol log).
TEST_F(WaylandProgramTest, BoxWithNoOwnerBelongsToTheShownWindow) {
  const std::filesystem::path folder =
      ProgramCopy("wayland-owned-box-test", std::filesystem::path(TEXTURE_DEMO).parent_path() / "fan3.jpg");
  std::filesystem::create_directory(folder / "test.avi");
  const std::string log = (folder / "protocol.log").string();
  RunningProgram program(
      "/bin/sh", {"-c", "WAYLAND_DEBUG=client exec " + testing_support::ShellWord((folder / "texture-demo").string()) +
                            " 2>" + testing_support::ShellWord(log)});
  DrawnWindow();
  ASSERT_TRUE(sway.PressKey("F1"));
  std::optional<SwayView> box;
  ASSERT_TRUE(WaitUntil([&] { return (box = sway.View("texture-demo")) && box->focused; })) << "no error box";
  const std::string requests = testing_support::CommandOutput("cat " + testing_support::ShellWord(log));
  EXPECT_NE(requests.find(".set_parent(xdg_toplevel@"), std::string::npos) << "the box has no parent";
  ASSERT_TRUE(sway.PressKey("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !sway.View("texture-demo"); })) << "the box is still up";
  ASSERT_TRUE(sway.PressKey("Escape"));
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

// Wayland where WAYLAND_DISPLAY answers, else X11; the variable forces either.
TEST_F(WaylandProgramTest, TheWindowSystemIsChosenAtStart) {
  const std::string wayland = std::getenv("WAYLAND_DISPLAY");
  testing_support::XvfbServer xvfb;
  const std::string x11 = xvfb.DisplayName();
  struct Case {
    const char* waylandDisplay;
    const char* forced;
    const char* says;
  };
  const Case cases[] = {
      {wayland.c_str(), nullptr, "Wayland (WAYLAND_DISPLAY="},
      {"no-such-compositor", nullptr, "X11 (DISPLAY="},
      {nullptr, nullptr, "X11 (DISPLAY="},
      {wayland.c_str(), "x11", "X11 (DISPLAY="},
      {"no-such-compositor", "wayland", "Wayland (WAYLAND_DISPLAY=no-such-compositor)"},
  };
  for (const Case& c : cases) {
    const std::string environment = std::string("env -u WAYLAND_DISPLAY -u TEXTURE_DEMO_WINDOW_SYSTEM DISPLAY=") + x11 +
                                    (c.waylandDisplay ? std::string(" WAYLAND_DISPLAY=") + c.waylandDisplay : "") +
                                    (c.forced ? std::string(" TEXTURE_DEMO_WINDOW_SYSTEM=") + c.forced : "");
    const std::string help = testing_support::CommandOutput(environment + " " + TEXTURE_DEMO " --help");
    EXPECT_NE(help.find(std::string("The window opens on ") + c.says), std::string::npos) << environment << "\n"
                                                                                          << help;
  }
  const std::string refused = testing_support::CommandOutput(
      "env WAYLAND_DISPLAY=no-such-compositor TEXTURE_DEMO_WINDOW_SYSTEM=wayland " TEXTURE_DEMO " 2>&1; echo $?");
  EXPECT_EQ(refused, "texture-demo: cannot connect to the Wayland compositor (is WAYLAND_DISPLAY set?)\n1");
}

// The same frames give the same bytes on both window systems.
TEST_F(WaylandProgramTest, TheSameFramesGiveTheSameFileAsOnX11) {
  const std::string onWayland = (std::filesystem::temp_directory_path() / "wayland-frames.avi").string();
  const std::string onX11 = (std::filesystem::temp_directory_path() / "x11-frames.avi").string();
  EXPECT_EQ(testing_support::CommandOutput(std::string(FIXED_TICK_RECORD) + " " + onWayland + " 12"),
            "recorded on Wayland (WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY")) + ")");
  {
    testing_support::XvfbServer xvfb;
    EXPECT_EQ(
        testing_support::CommandOutput("env TEXTURE_DEMO_WINDOW_SYSTEM=x11 " FIXED_TICK_RECORD " " + onX11 + " 12"),
        "recorded on X11 (DISPLAY=" + xvfb.DisplayName() + ")");
  }
  const std::vector<std::uint8_t> a = testing_support::CommandBytes("cat " + onWayland);
  const std::vector<std::uint8_t> b = testing_support::CommandBytes("cat " + onX11);
  EXPECT_GT(a.size(), 12u * 320 * 240 * 3);
  EXPECT_TRUE(a == b) << a.size() << " bytes on Wayland, " << b.size() << " on X11";
  std::filesystem::remove(onWayland);
  std::filesystem::remove(onX11);
}

// Under weston the program decorates its window itself (libdecor) and runs
// until SIGTERM; weston's end ends it with status 1. What it asked of the
// compositor is read from the protocol log libwayland writes.
TEST(WestonProgramTest, TheWindowIsADecoratedToplevelWhoseCubeTurnsUntilTheEnd) {
  struct Case {
    const char* name;
    std::function<void(testing_support::WestonServer&, RunningProgram&)> end;
    int status;
  };
  const Case cases[] = {
      {"SIGTERM", [](testing_support::WestonServer&, RunningProgram& p) { p.Kill(SIGTERM); }, 0},
      {"compositor killed", [](testing_support::WestonServer& w, RunningProgram&) { w.Kill(SIGKILL); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WestonServer weston;
    ASSERT_TRUE(weston.Started()) << "weston did not start";
    const std::string log = weston.Folder() + "/protocol.log";
    RunningProgram program("/bin/sh", {"-c", std::string("WAYLAND_DEBUG=client exec ") + TEXTURE_DEMO + " 2>" +
                                                 testing_support::ShellWord(log)});
    // Weston's desktop is grey: the window's black background shows it drawn.
    const auto drawn = [](const std::vector<std::uint8_t>& rgb) {
      int black = 0;
      for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) black += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
      return black > 320 * 240 / 2;
    };
    std::vector<std::uint8_t> first;
    EXPECT_TRUE(WaitUntil([&] { return drawn(first = weston.Screenshot()); }, 30000)) << "no window drawn";
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<std::uint8_t> now = weston.Screenshot();
      return drawn(now) && now != first;
    })) << "the cube does not turn";
    c.end(weston, program);
    EXPECT_EQ(program.WaitForExit(20000), c.status);
    const std::string requests = testing_support::CommandOutput("cat " + testing_support::ShellWord(log));
    for (const char* request : {".set_title(\"TTexture demo\")", ".set_app_id(\"texture-demo\")",
                                ".set_min_size(320, 240)", ".set_max_size(320, 240)", ".ack_configure(",
                                // The GL picture covers the window: nothing beneath need be drawn.
                                ".set_opaque_region(",
                                // libdecor's title bar and borders.
                                "wl_subcompositor@", ".get_subsurface("})
      EXPECT_NE(requests.find(request), std::string::npos) << request;
    EXPECT_EQ(requests.find("zxdg_decoration_manager_v1@"), std::string::npos) << "weston offers no xdg-decoration";
  }
}

}  // namespace
