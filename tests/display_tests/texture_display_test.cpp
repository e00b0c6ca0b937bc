// The cube's texture on a real X server: fan3.jpg upright on the +Z face,
// a one-colour image on every visible face, and a missing fan3.jpg or one
// that is not a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Main.h"
#include "glbinding/OpenGLTable.h"
#include "glcontext/GLClass.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/MessageBox.h"
#include "tests/support/DecodedFrames.h"
#include "tests/support/Desktop.h"
#include "tests/support/FixedTick.h"
#include "tests/support/FormLoop.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/Program.h"
#include "tests/support/WindowImage.h"
#include "texture/JpegReader.h"

namespace {

using namespace testing_support;

TEST(CubeTexture, Fan3IsUprightOnTheFrontFace) {
  WindowImage shown;
  {
    FixedTick tick{5000};
    TApplication application;
    application.CreateForm(MainForm);  // elapsed time stays 0: the +Z face looks at the eye
    MainForm->Show();
    ASSERT_TRUE(RunUntilPresented(application, 2));
    shown = ReadWindow(MainForm->Handle());
  }
  ASSERT_EQ(shown.width, 320);
  ASSERT_EQ(shown.height, 240);

  std::ifstream in(platform::ExeDirectory() + "fan3.jpg", std::ios::binary);
  JpegReader jpeg(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(jpeg.ReadHeader(1 << 20));
  ByteArray picture;  // bottom row first
  jpeg.DecodeTo(picture);
  const int size = static_cast<int>(jpeg.Width());
  auto texel = [&](double s, double t, int c) {
    const int x = std::min(size - 1, static_cast<int>(s * size)), row = std::min(size - 1, static_cast<int>(t * size));
    return picture[(static_cast<std::size_t>(row) * size + x) * 4 + static_cast<std::size_t>(c)];
  };
  // The face spans 2 x 49.76 pixels about the centre: s grows to the right, t upwards.
  const double half = 120.0 / std::tan(15.0 * 3.14159265358979 / 180.0) / 9.0;
  double upright = 0, flipped = 0;
  int samples = 0;
  for (double s = 0.05; s < 1; s += 0.05)
    for (double t = 0.05; t < 1; t += 0.05, ++samples) {
      const int x = static_cast<int>(160 + (2 * s - 1) * half), y = static_cast<int>(120 - (2 * t - 1) * half);
      const std::uint32_t pixel = shown.At(x, y);
      for (int c = 0; c < 3; ++c) {
        const int value = static_cast<int>(pixel >> (16 - 8 * c) & 0xFF);
        upright += std::abs(value - texel(s, t, c));
        flipped += std::abs(value - texel(s, 1 - t, c));
      }
    }
  upright /= 3.0 * samples;
  flipped /= 3.0 * samples;
  EXPECT_LT(upright, 12.0);
  EXPECT_GT(flipped, 3 * upright + 20);
}

TEST(JpegTexture, PictureLargerThanTheLargestTextureIsRefusedBeforeItIsDecoded) {
  TForm form;
  const std::unique_ptr<TOpenGL> context = std::make_unique<TOpenGL>(&form);
  context->CreateContext();
  GLint largest = 0;
  gl::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  const auto side = static_cast<std::uint16_t>(largest);
  std::vector<std::string> boxes;
  platform::SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  struct Case {
    const char* what;
    Bytes file;
    bool mipmaps, loads;
  };
  const Bytes grey(static_cast<std::size_t>(side + 1) * 8 * 3, 0x80);
  const Case cases[] = {
      // What a fuzzer found: arithmetic-coded, a hundred bytes, claiming 64248 x 3582 pixels.
      {"arithmetic claim", WithFrameSize(JpegFile(8, 8, Bytes(192, 0x80), {.arithmetic = true}), 64248, 3582), false,
       false},
      {"one column too wide", JpegFile(side + 1, 8, grey, {.arithmetic = true}), false, false},
      {"as wide as it takes", JpegFile(side, 8, grey, {.arithmetic = true}), false, true},
      {"one row too tall", JpegFile(8, side + 1, grey, {.arithmetic = true}), false, false},
      {"as tall as it takes", JpegFile(8, side, grey, {.arithmetic = true}), false, true},
      {"too wide, mipmapped", JpegFile(side + 1, 8, grey), true, true},
  };
  const std::string path = testing::TempDir() + "large_" + std::to_string(getpid()) + ".jpg";
  for (const Case& c : cases) {
    WriteFile(path, c.file);
    boxes.clear();
    ByteArray::ResetLargestAllocation();
    TTexture texture;
    texture.Mipmaps = c.mipmaps;
    EXPECT_EQ(texture.LoadJPG(path), c.loads) << c.what;
    EXPECT_EQ(boxes.size(), c.loads ? 0u : 1u) << c.what;
    if (!c.loads) {
      EXPECT_EQ(ByteArray::LargestAllocation(), 0u) << c.what;
    }
  }
  platform::SetMessageBoxHandler(nullptr);
  std::filesystem::remove(path);
}

// The executable alone in a folder of its own, with the files given.
class ProgramCopy : public ::testing::Test {
 protected:
  ProgramCopy() {
    std::filesystem::create_directories(directory);
    std::filesystem::copy_file(TEXTURE_DEMO, directory + "/texture-demo");
  }
  ~ProgramCopy() override { std::filesystem::remove_all(directory); }

  const std::string directory = testing::TempDir() + "program_copy_" + std::to_string(getpid());
};

TEST_F(ProgramCopy, OneColourImageColoursEveryVisibleFace) {
  Bytes pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {48, 128, 192});
  WriteFile(directory + "/fan3.jpg", JpegFile(16, 16, pixels));
  RunningProgram program(directory + "/texture-demo");
  const unsigned long window = WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  // Once the cube is drawn, whichever faces it shows.
  const Bytes shot = testing_support::WaitForDrawnPicture(window);
  EXPECT_GT(LitPixels(shot), 2000);
  int lit = 0;
  EXPECT_GT(ShareOf(shot, 48, 128, 192, 6, lit), 0.97);
  testing_support::PressKeys(window, "Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
}

// A fan3.jpg that is not a file (here a FIFO nobody writes) is never
// waited on: it is a texture that cannot be loaded, and a close signal ends
// the program while its box is up.
TEST_F(ProgramCopy, ImageThatIsNotAFileIsReportedAndNeverWaitedOn) {
  ASSERT_EQ(mkfifo((directory + "/fan3.jpg").c_str(), 0600), 0);
  RunningProgram program(directory + "/texture-demo");
  const unsigned long box = WaitForWindow("BMP Unit");
  ASSERT_NE(box, 0ul);
  const std::string text = CommandOutput("xprop -id " + std::to_string(box) + " _MESSAGE_TEXT");
  EXPECT_NE(text.find("Couldn't load JPG - \\\"" + directory + "/fan3.jpg\\\""), std::string::npos) << text;
  program.Kill(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

TEST_F(ProgramCopy, MissingImageIsReportedAndTheCubeGoesOnUntextured) {
  RunningProgram program(directory + "/texture-demo");
  const unsigned long box = WaitForWindow("BMP Unit");
  ASSERT_NE(box, 0ul);
  const std::string text = CommandOutput("xprop -id " + std::to_string(box) + " _MESSAGE_TEXT");
  EXPECT_NE(text.find("Couldn't load JPG - \\\"" + directory + "/fan3.jpg\\\""), std::string::npos) << text;
  testing_support::PressKeys(box, "Return");
  const unsigned long window = WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  const Bytes shot = testing_support::WaitForDrawnPicture(window);
  EXPECT_GT(LitPixels(shot), 2000);
  int lit = 0;
  EXPECT_GT(ShareOf(shot, 255, 255, 255, 0, lit), 0.99);
  testing_support::PressKeys(window, "Escape");
  EXPECT_EQ(program.WaitForExit(5000), 0);
}

// Under a window manager the program's message box stays above its main
// window, also once the main window is clicked (it belongs to the window).
TEST_F(ProgramCopy, MessageBoxStaysAboveTheClickedMainWindow) {
  if (!testing_support::UnderWindowManager()) GTEST_SKIP() << "the stacking is a window manager's";
  std::filesystem::copy_file(platform::ExeDirectory() + "fan3.jpg", directory + "/fan3.jpg");
  std::filesystem::create_directory(directory + "/test.avi");  // F1 cannot record into a folder
  RunningProgram program(directory + "/texture-demo");
  const unsigned long window = WaitForWindow("TTexture demo");
  ASSERT_NE(window, 0ul);
  testing_support::WaitForDrawnPicture(window);
  testing_support::PressKeys(window, "F1");
  const unsigned long box = WaitForWindow("texture-demo");
  ASSERT_NE(box, 0ul);
  const auto listed = [](const std::string& property) {
    std::vector<unsigned long> windows;
    const std::string value = CommandOutput("xprop -root " + property);
    for (std::size_t at = value.find("0x"); at != std::string::npos; at = value.find("0x", at + 2))
      windows.push_back(std::stoul(value.substr(at), nullptr, 16));
    return windows;
  };
  CommandOutput("xdotool mousemove --window " + std::to_string(window) + " 100 100 click 1");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return listed("_NET_ACTIVE_WINDOW") == std::vector{window}; }))
      << "the click did not reach the main window";
  const std::vector<unsigned long> stacking = listed("_NET_CLIENT_LIST_STACKING");  // bottom first
  const auto at = [&](unsigned long id) { return std::find(stacking.begin(), stacking.end(), id) - stacking.begin(); };
  EXPECT_GT(at(box), at(window)) << "the main window covers its box";
  program.Kill(SIGTERM);
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

}  // namespace
