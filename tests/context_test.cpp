// The rendering context, display modes and the message box on a real X
// server with Mesa's software renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "glbinding/OpenGLTable.h"
#include "glcontext/GLClass.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/MessageBox.h"
#include "platform/base/SysUtils.h"
#include "tests/support/ExtraModes.h"
#include "tests/support/FormLoop.h"
#include "tests/support/Program.h"
#include "tests/support/WindowImage.h"

namespace {

// Runs the form's loop until its window is viewable.
void ShowAndWait(TForm& form) {
  form.Show();
  TApplication application;
  ASSERT_TRUE(testing_support::RunLoopUntil(application, [&] { return testing_support::Viewable(form.Handle()); }));
}

TEST(RenderingContext, ClearsPresentsAndReleasesOnARealWindow) {
  TForm form;
  form.SetClientWidth(320);
  form.SetClientHeight(240);
  auto* context = new TOpenGL(&form);
  context->CreateContext();
  ASSERT_NE(context->RC, nullptr);
  EXPECT_EQ(context->Palette, nullptr);  // a true-colour format needs none
  EXPECT_EQ(wglGetCurrentContext(), context->RC);
  ShowAndWait(form);
  gl::glClearColor(0.2f, 0.6f, 1.0f, 1.0f);
  context->ClearBuffers();
  EXPECT_TRUE(context->SwapBuffers());
  gl::glFinish();
  const testing_support::WindowImage image = testing_support::ReadWindow(form.Handle());
  ASSERT_EQ(image.width, 320);
  EXPECT_EQ(image.At(10, 10), 0x3399FFu);
  EXPECT_EQ(image.At(319, 239), 0x3399FFu);
  const HDC dc = context->DC;
  delete context;
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), nullptr);  // the device context is gone
}

struct Size {
  DWORD width, height;
  bool operator==(const Size&) const = default;
};

Size CurrentMode() {
  DEVMODEA mode{};
  EXPECT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  return {mode.dmPelsWidth, mode.dmPelsHeight};
}

TEST(DisplayModes, SwitchTakesEffectAndFullScreenIsUndoneByTheDestructor) {
  testing_support::ExtraModes modes({{640, 480}, {320, 240}});
  const Size start = CurrentMode();
  DEVMODEA first{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &first));
  const auto bits = static_cast<std::int32_t>(first.dmBitsPerPel);

  ChangeDisplayMode(320, 240, bits);
  EXPECT_EQ(CurrentMode(), (Size{320, 240}));
  ChangeDisplayMode(0, 0, 0);
  EXPECT_EQ(CurrentMode(), start);

  TForm form;
  auto* context = new TOpenGL(&form);
  context->SetFullScreen(true);  // 640 x 480 at 16 bits: the resolution alone is possible
  EXPECT_EQ(CurrentMode(), (Size{640, 480}));
  context->CreateContext();
  delete context;
  EXPECT_EQ(CurrentMode(), start);
}

TEST(MessageBox, RealDialogIsDismissedWithEnter) {
  // Another process presses Enter once the dialog has appeared.
  std::thread presser([] {
    testing_support::PressKeys(testing_support::WaitForWindow("Test caption"), "Return");
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Some text", "Test caption", MB_OK), IDOK);
  presser.join();
}

}  // namespace
