// The form framework without a display: the exception guard around handlers
// and the message-based timer.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/forms/Forms.h"
#include "platform/winapi/MessageBox.h"
#include "platform/base/SysUtils.h"

namespace {

struct RecordedBox {
  std::string text, caption;
};

class GuardTest : public ::testing::Test {
 protected:
  GuardTest() {
    // Answers each box at once with IDOK and keeps its text and caption for the test to check.
    platform::SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes.push_back({text, caption});
      return IDOK;
    });
  }
  // The handler holds `this`, so it is removed here, before `boxes` is destroyed.
  ~GuardTest() override { platform::SetMessageBoxHandler(nullptr); }
  std::vector<RecordedBox> boxes;
};

TEST_F(GuardTest, HandlerExceptionIsShownAndTheProgramGoesOn) {
  TForm form;
  int keys = 0;
  form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    // Counted before the throw, so F1 and Escape give 2 while F1 alone fills `boxes`.
    ++keys;
    if (key == VK_F1) throw Exception("Could not add frame");
  };
  form.DoKeyDown(VK_F1, 0);
  form.DoKeyDown(VK_ESCAPE, ssShift);
  EXPECT_EQ(keys, 2);
  // ASSERT, since `boxes[0]` below must not be read from an empty vector.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not add frame");
  // Captioned with the program's file name.
  EXPECT_EQ(boxes[0].caption, std::filesystem::path(platform::ExePath()).filename());
}

TEST_F(GuardTest, TimerTicksThroughTheLoopAndSurvivesAThrowingHandler) {
  TApplication application;
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(5);
  TTimer idle(nullptr);
  idle.SetEnabled(false);
  // Shorter than the 5 ms of `timer`, so a disabled timer that still fired would show up in
  // `idleTicks`.
  idle.SetInterval(1);
  int idleTicks = 0;
  idle.OnTimer = [&](TObject*) { ++idleTicks; };
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    // Tick 1 throws, tick 2 does nothing and tick 3 ends the loop: three ticks, one box.
    if (++ticks == 1) throw Exception("first tick fails");
    if (ticks == 3) application.Terminate();
  };
  timer.SetEnabled(true);
  // The deadline, a minute ahead, only keeps a timer that stopped after the throw from hanging the
  // test.
  application.RunUntil(platform::MonotonicMilliseconds() + 60000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(idleTicks, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "first tick fails");
}

TEST(MessageBoxWithoutDisplay, WritesToStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Couldn't load JPG - \"x.jpg\"", "BMP Unit", MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "BMP Unit: Couldn't load JPG - \"x.jpg\"\n");
}

}  // namespace
