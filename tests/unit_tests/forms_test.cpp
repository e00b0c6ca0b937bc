// The form framework without a display: the exception guard around handlers,
// the message-based timer, and the message box's text without a display and
// wrapped to a width.
#include "platform/forms/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/SysUtils.h"
#include "platform/winapi/MessageBox.h"
#include "platform/x11/BoxText.h"

namespace {

struct RecordedBox {
  std::string text, caption;
};

class GuardTest : public ::testing::Test {
 protected:
  GuardTest() {
    platform::SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
      boxes.push_back({text, caption});
      return IDOK;
    });
  }
  ~GuardTest() override { platform::SetMessageBoxHandler(nullptr); }
  std::vector<RecordedBox> boxes;
};

TEST_F(GuardTest, HandlerExceptionIsShownAndTheProgramGoesOn) {
  TForm form;
  int keys = 0;
  form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    ++keys;
    if (key == VK_F1) throw Exception("Could not add frame");
  };
  form.DoKeyDown(VK_F1, 0);
  form.DoKeyDown(VK_ESCAPE, ssShift);
  EXPECT_EQ(keys, 2);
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
  idle.SetInterval(1);
  int idleTicks = 0;
  idle.OnTimer = [&](TObject*) { ++idleTicks; };
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    if (++ticks == 1) throw Exception("first tick fails");
    if (ticks == 3) application.Terminate();
  };
  timer.SetEnabled(true);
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

// Lines wrap after the last separator that fits, else after the last whole
// character that fits, one at least; ten pixels a byte here.
TEST(MessageBoxText, WrapsAtSeparatorsAndNeverSplitsACharacter) {
  const auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };
  const struct {
    std::string text;
    int maxWidth;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", 100, {"short"}},
      {"/a/bb/ccc", 50, {"/a/", "bb/", "ccc"}},
      {"one two three", 60, {"one ", "two ", "three"}},
      {"abcdefgh", 30, {"abc", "def", "gh"}},
      {"ЖЖЖЖ", 50, {"ЖЖ", "ЖЖ"}},
      {"ЖЖЖ", 30, {"Ж", "Ж", "Ж"}},
      {"x", 0, {"x"}},
      {"line one\nline two\n", 1000, {"line one", "line two"}},
      {"", 100, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::x11::WrapLines(c.text, c.maxWidth, width), c.lines) << c.text;
}

}  // namespace
