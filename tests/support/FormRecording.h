// The program's main form in the test's own process, with the tick count
// fixed: F1 as the form gets it, and the loop run tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/Main.h"
#include "tests/support/FixedTick.h"
#include "tests/support/FormLoop.h"
#include "tests/support/WindowImage.h"

namespace testing_support {

// Pixels of a recorded frame (R, G, B bytes) that differ from the top left
// corner of what the window showed.
inline int DifferentPixels(const WindowImage& shown, const std::vector<std::uint8_t>& frame) {
  if (shown.width < 320 || shown.height < 240 || frame.size() != 320 * 240 * 3) {
    ADD_FAILURE() << "a window image of " << shown.width << " x " << shown.height << " against a frame of "
                  << frame.size() << " bytes";
    return -1;
  }
  int different = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t pixel = shown.At(x, y);
      const std::uint8_t* rgb = &frame[(static_cast<std::size_t>(y) * 320 + x) * 3];
      different += rgb[0] != (pixel >> 16 & 0xFF) || rgb[1] != (pixel >> 8 & 0xFF) || rgb[2] != (pixel & 0xFF);
    }
  return different;
}

class FormRecordingTest : public ::testing::Test {
 protected:
  FormRecordingTest() {
    application.CreateForm(MainForm);
    MainForm->Video->FileName = path;
    MainForm->Show();
    // Count the ticks the form gets.
    draw = MainForm->Timer->OnTimer;
    MainForm->Timer->OnTimer = [this](TObject* sender) {
      ++ticks;
      draw(sender);
    };
  }
  ~FormRecordingTest() override { std::filesystem::remove(path); }
  template <class Done>
  void RunUntil(Done done) {
    ASSERT_TRUE(RunLoopUntil(application, done)) << "the form's loop waited ten seconds in vain";
  }
  void RunTicks(int count) {
    ticks = 0;
    RunUntil([&] { return ticks >= count; });
  }
  void PressF1() { MainForm->DoKeyDown(VK_F1, 0); }

  const std::string path =
      (std::filesystem::temp_directory_path() / ("recording_test_" + std::to_string(std::random_device()()) + ".avi"))
          .string();
  FixedTick tick{1000};
  TApplication application;
  TNotifyEvent draw;
  int ticks = 0;
};

}  // namespace testing_support
