// The program on the desktops people run it on: the same X server bare, under
// openbox, and under openbox with xcompmgr (the binary runs once for each, as
// $TEXTURE_DEMO_TEST_DESKTOP says), and a smoke run under weston's Xwayland.
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "glcontext/GLClass.h"
#include "platform/base/SysUtils.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/FormLoop.h"
#include "tests/support/Program.h"

namespace {

using testing_support::CommandOutput;
using testing_support::PressKeys;
using testing_support::RunningProgram;
using testing_support::UnderWindowManager;
using testing_support::WaitForWindow;
using testing_support::XwininfoField;

// Lit pixels of every frame of a 320 x 240 recording, as ffmpeg decodes it.
std::vector<int> LitPixelsPerFrame(const std::string& path) {
  const auto rgb = testing_support::FfmpegFrames(path);
  const std::size_t frameBytes = 320 * 240 * 3;
  std::vector<int> lit;
  for (std::size_t start = 0; start + frameBytes <= rgb.size(); start += frameBytes)
    lit.push_back(testing_support::LitPixels({rgb.begin() + static_cast<std::ptrdiff_t>(start),
                                              rgb.begin() + static_cast<std::ptrdiff_t>(start + frameBytes)}));
  return lit;
}

int WindowInfo(unsigned long window, const std::string& field) {
  return XwininfoField(CommandOutput("xwininfo -id " + std::to_string(window)), field);
}

class DesktopRecordingTest : public ::testing::Test {
 protected:
  DesktopRecordingTest() { std::filesystem::remove(recording); }
  ~DesktopRecordingTest() override { std::filesystem::remove(recording); }

  const std::string recording = std::filesystem::path(TEXTURE_DEMO).parent_path() / "test.avi";
};

TEST_F(DesktopRecordingTest, EveryFrameHoldsTheWholeCubeWhateverCoversTheWindowOrCutsIt) {
  RunningProgram program(TEXTURE_DEMO);
  const unsigned long window = WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  const std::string id = std::to_string(window);
  // Frame 0 is the last frame presented before F1.
  ASSERT_GT(testing_support::LitPixels(testing_support::WaitForDrawnPicture(window)), 2000);
  PressKeys(window, "F1");
  // A window kept above the middle of the program's window covers the cube.
  testing_support::BackgroundProcess cover({"xlogo", "-geometry", "160x160+272+147", "-name", "cover"});
  ASSERT_NE(WaitForWindow("cover"), 0ul);
  CommandOutput("wmctrl -r cover -b add,above 2>/dev/null");
  EXPECT_TRUE(testing_support::WaitForMoreFrames(recording, 30)) << "covered";
  // Then the program's window 200 px past the left edge of the screen.
  CommandOutput("xdotool windowmove " + id + " -200 107");
  EXPECT_TRUE(testing_support::WaitForMoreFrames(recording, 30)) << "cut by the screen's edge";
  PressKeys(window, "F1 Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
  const std::vector<int> lit = LitPixelsPerFrame(recording);
  ASSERT_GT(lit.size(), 20u);
  // An uncovered frame of the cube has about 10 000 lit pixels; a covered one none.
  const auto darkest = std::min_element(lit.begin(), lit.end());
  const int fewest = *darkest;
  EXPECT_GT(fewest, 6000) << "in frame " << darkest - lit.begin() << " of " << lit.size();
  std::printf("%zu frames, fewest lit pixels %d\n", lit.size(), fewest);
}

TEST(WindowManagerConventions, CloseMaximizeAndOwner) {
  if (!UnderWindowManager()) GTEST_SKIP() << "needs a window manager";
  RunningProgram program(TEXTURE_DEMO);
  const unsigned long window = WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  const std::string id = std::to_string(window);
  EXPECT_EQ(CommandOutput("xprop -id " + id + " _NET_WM_PID"),
            "_NET_WM_PID(CARDINAL) = " + std::to_string(program.Pid()));
  EXPECT_NE(CommandOutput("xprop -id " + id + " WM_CLIENT_MACHINE").find("\"" + CommandOutput("hostname") + "\""),
            std::string::npos);
  EXPECT_NE(CommandOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"),
            std::string::npos);
  CommandOutput("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
  // The manager takes requests in order: once it has answered the next one,
  // it has dealt with the maximize request.
  CommandOutput("wmctrl -i -r " + id + " -b add,above");
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return CommandOutput("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
  }));
  EXPECT_EQ(WindowInfo(window, "Width"), 320);
  EXPECT_EQ(WindowInfo(window, "Height"), 240);
  CommandOutput("wmctrl -c 'TTexture demo'");
  EXPECT_EQ(program.WaitForExit(5000), 0);
}

TEST(WindowManagerConventions, FullScreenOnAndOff) {
  if (!UnderWindowManager()) GTEST_SKIP() << "needs a window manager";
  TApplication application;
  TForm form;
  form.SetClientWidth(320);
  form.SetClientHeight(240);
  form.SetLeft(192);
  form.SetTop(107);
  form.SetBorderStyle(bsSingle);
  form.SetCaption("Full screen test");
  form.Show();
  const unsigned long window = WaitForWindow("Full screen test");
  ASSERT_NE(window, 0ul);
  // Runs the form's loop until the window manager has given the window that width.
  const auto settle = [&](int width) {
    EXPECT_TRUE(testing_support::RunLoopUntil(application, [&] { return WindowInfo(window, "Width") == width; }));
  };
  // Full screen at the screen's own resolution: no display mode changes.
  const std::string root = CommandOutput("xwininfo -root");
  TOpenGL context(&form);
  context.Width = XwininfoField(root, "Width");
  context.Height = XwininfoField(root, "Height");
  context.SetFullScreen(true);
  settle(XwininfoField(root, "Width"));
  EXPECT_EQ(WindowInfo(window, "Width"), XwininfoField(root, "Width"));
  EXPECT_EQ(WindowInfo(window, "Height"), XwininfoField(root, "Height"));
  EXPECT_EQ(WindowInfo(window, "Absolute upper-left X"), 0);
  EXPECT_EQ(WindowInfo(window, "Absolute upper-left Y"), 0);
  context.SetFullScreen(false);
  settle(320);
  // Back at its size and at its place (the form's Left and Top, which full
  // screen set to 0), inside the window manager's frame.
  EXPECT_EQ(WindowInfo(window, "Width"), 320);
  EXPECT_EQ(WindowInfo(window, "Height"), 240);
  EXPECT_LT(WindowInfo(window, "Absolute upper-left X"), 10);
  EXPECT_LT(WindowInfo(window, "Absolute upper-left Y"), 40);
  EXPECT_EQ(CommandOutput("xprop -id " + std::to_string(window) + " _NET_WM_STATE").find("FULLSCREEN"),
            std::string::npos);
}

TEST(Xwayland, WindowAppearsAtItsSizeAndItsPictureChanges) {
  if (UnderWindowManager()) GTEST_SKIP() << "run once, with the bare server";
  const testing_support::WestonXwayland weston;
  ASSERT_FALSE(weston.DisplayName().empty()) << "weston did not start Xwayland";
  const std::string shared = std::getenv("DISPLAY");
  setenv("DISPLAY", weston.DisplayName().c_str(), 1);
  {
    RunningProgram program(TEXTURE_DEMO);
    const unsigned long window = WaitForWindow("TTexture demo");
    ASSERT_NE(window, 0ul);
    EXPECT_EQ(WindowInfo(window, "Width"), 320);
    EXPECT_EQ(WindowInfo(window, "Height"), 240);
    const auto first = testing_support::Screenshot(window);
    EXPECT_EQ(first.size(), 320u * 240 * 3);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return testing_support::Screenshot(window) != first; }))
        << "the picture never changed";
    program.Kill(SIGTERM);
    EXPECT_EQ(program.WaitForExit(5000), 0);
  }
  setenv("DISPLAY", shared.c_str(), 1);
}

}  // namespace
