// The main form in this process on the real Windows platform (Wine, a
// window manager and an X server given by the harness): frame 0 is what the
// window showed at F1, a minimised window records the picture it had, and
// the console's Ctrl+C closes the form.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "glbinding/Startup.h"
#include "tests/support/FormRecording.h"
#include "tests/windows_form_tests/PlatformFrame.h"

namespace {

using testing_support::DifferentPixels;
using testing_support::FormRecordingTest;
using testing_support::PlatformFrame;
using testing_support::ReadWindow;
using testing_support::WindowImage;

int LitPixels(const WindowImage& image) {
  return static_cast<int>(
      std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) { return pixel != 0; }));
}

TEST_F(FormRecordingTest, FirstFrameIsWhatTheWindowShowedAndWhenMinimisedThePictureItHad) {
  HWND window = MainForm->Handle();
  // Every frame from the first on is this tick's: the window shows it once
  // the window manager has mapped it, which may take some ticks.
  tick.Set(1000 + 1234);
  WindowImage shown;
  RunUntil([&] { return LitPixels(shown = ReadWindow(window)) > 2000; });
  ASSERT_GT(LitPixels(shown), 2000) << "the window shows no cube";
  PressF1();
  RunTicks(1);
  PressF1();
  EXPECT_EQ(DifferentPixels(shown, PlatformFrame(path, 0)), 0) << "frame 0 of a window on the screen";

  // Another picture, then minimised as by its button: GL draws nowhere now,
  // and a recording holds the picture the window had.
  tick.Set(1000 + 1734);
  WindowImage before;
  RunUntil([&] { return (before = ReadWindow(window)).pixels != shown.pixels; });
  ASSERT_GT(DifferentPixels(before, PlatformFrame(path, 0)), 0) << "the tick did not turn the cube";
  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  RunUntil([&] { return IsIconic(window); });
  RunTicks(2);
  PressF1();
  RunTicks(1);
  PressF1();
  for (int n : {0, 1}) EXPECT_EQ(DifferentPixels(before, PlatformFrame(path, n)), 0) << "frame " << n << " minimised";
  ShowWindow(window, SW_RESTORE);
}

// A console's Ctrl+C (Wine generates no Ctrl+Break for a whole console; the
// handler takes both alike).
class ConsoleTest : public FormRecordingTest {
 protected:
  ~ConsoleTest() override { FreeConsole(); }
};

TEST_F(ConsoleTest, CtrlCClosesTheForm) {
  FreeConsole();  // a console of its own, which only this process is on
  ASSERT_TRUE(AllocConsole());
  RunTicks(1);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  RunUntil([&] { return application.Terminated(); });
}

}  // namespace

// The GL libraries bound by name as at start-up.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gl::InitializeBindingUnits();
  return RUN_ALL_TESTS();
}
