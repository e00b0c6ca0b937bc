// The rendering context, display modes and the message box on a real X
// server with Mesa's software renderer.
#include <gtest/gtest.h>
// After gtest: X's macros (None, Bool) would break its templates.
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "glbinding/OpenGLTable.h"
#include "glcontext/GLClass.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/MessageBox.h"
#include "platform/x11/BoxText.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/XConnection.h"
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
  ASSERT_EQ(image.height, 240);
  EXPECT_EQ(image.At(10, 10), 0x3399FFu);
  EXPECT_EQ(image.At(319, 239), 0x3399FFu);
  const HDC dc = context->DC;
  delete context;
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), nullptr);  // the device context is gone
}

// The server's one reply describes every configuration as asking GLX one
// attribute at a time does, so the formats are the same either way, and each
// has the visual GLX gives for its configuration.
TEST(PixelFormats, ServerReplyDescribesTheFormatsAsAskingGlxDoes) {
  Display* display = platform::x11::XDisplay();
  ASSERT_NE(display, nullptr);
  platform::x11::ServerConfigs server(display, DefaultScreen(display));
  const std::map<int, platform::x11::ConfigAttributes>& described = server.Read();
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(described.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int id = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &id);
    SCOPED_TRACE(id);
    const auto found = described.find(id);
    ASSERT_NE(found, described.end());
    EXPECT_EQ(found->second, platform::x11::AskConfigAttributes(display, configs[i]));
  }
  XFree(configs);

  platform::x11::ServerConfigs unread(display, DefaultScreen(display));
  const std::vector<platform::x11::PixelFormatEntry> fromReply = platform::x11::DescribeFormats(display, &unread);
  const std::vector<platform::x11::PixelFormatEntry> asked = platform::x11::DescribeFormats(display, nullptr);
  ASSERT_FALSE(asked.empty());
  ASSERT_EQ(fromReply.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&fromReply[i].descriptor, &asked[i].descriptor, sizeof(PIXELFORMATDESCRIPTOR)), 0);
    EXPECT_EQ(fromReply[i].config, asked[i].config);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, asked[i].config);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(fromReply[i].visual.visualid, visual->visualid);
    EXPECT_EQ(asked[i].visual.visualid, visual->visualid);
    XFree(visual);
  }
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

// A box's text line as Xft draws it in the box's font on the box's grey, R, G,
// B bytes of `width` x the font's line height, the text starting `left`
// pixels in.
std::vector<std::uint8_t> XftLine(const std::string& utf8, int width, int left) {
  Display* display = XOpenDisplay(nullptr);
  const int screen = DefaultScreen(display);
  XftFont* font = XftFontOpenName(display, screen, platform::x11::kBoxFontPattern);
  const int height = font->ascent + font->descent;
  const Pixmap pixmap =
      XCreatePixmap(display, RootWindow(display, screen), static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(display, screen)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, 0xF0F0F0);
  XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XftDraw* draw = XftDrawCreate(display, pixmap, DefaultVisual(display, screen), DefaultColormap(display, screen));
  const XRenderColor black{0, 0, 0, 0xFFFF};
  XftColor colour;
  XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &black, &colour);
  XftDrawStringUtf8(draw, &colour, font, left, font->ascent, reinterpret_cast<const FcChar8*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  XImage* image =
      XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                             static_cast<std::uint8_t>(pixel)});
    }
  XDestroyImage(image);
  XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &colour);
  XftDrawDestroy(draw);
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  XftFontClose(display, font);
  XCloseDisplay(display);
  return rgb;
}

// Shows a box with the text and, from another thread once it has appeared,
// runs `look` on its window, then presses Enter.
void LookAtBox(const std::string& text, const std::string& caption, const std::function<void(unsigned long)>& look) {
  std::thread presser([&] {
    const unsigned long box = testing_support::WaitForWindow(caption);
    if (box) look(box);
    testing_support::PressKeys(box, "Return");
  });
  EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK), IDOK);
  presser.join();
}

// A path with an accent and Cyrillic in it reads as written: the box's first
// line is the text as Xft draws it in the box's font, 16 pixels in from the
// box's top left corner. The box paints when the server asks it to, so the
// test waits for that picture, and counts what differs if it never comes.
TEST(MessageBox, TextInAnyLanguageIsDrawnAsWritten) {
  const std::string text = "Could not open/create AVI file /tmp/demo-ü/Загрузки dir/test.avi";
  LookAtBox(text, "Unicode caption", [&](unsigned long box) {
    const std::string info = testing_support::CommandOutput("xwininfo -id " + std::to_string(box));
    const int width = testing_support::XwininfoField(info, "Width");
    const std::vector<std::uint8_t> expected = XftLine(text, width, 16);
    const std::size_t top = 16u * static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> drawn;
    testing_support::WaitUntil([&] {
      const std::vector<std::uint8_t> shot = testing_support::Screenshot(box);
      if (shot.size() < top + expected.size()) return false;
      drawn.assign(shot.begin() + static_cast<std::ptrdiff_t>(top),
                   shot.begin() + static_cast<std::ptrdiff_t>(top + expected.size()));
      return drawn == expected;
    });
    ASSERT_EQ(drawn.size(), expected.size()) << "no screenshot of the box";
    int wrong = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) wrong += drawn[i] != expected[i];
    EXPECT_EQ(wrong, 0) << "bytes of the first line unlike the text drawn by Xft";
  });
}

// A path longer than the screen is wide wraps, and the box stays on the screen.
TEST(MessageBox, PathLongerThanTheScreenWrapsAndTheBoxFitsTheScreen) {
  std::string path = "/home/user";
  while (path.size() < 600) path += "/a-rather-long-folder-name";
  LookAtBox("Could not open/create AVI file " + path + "/test.avi", "Long caption", [](unsigned long box) {
    const std::string root = testing_support::CommandOutput("xwininfo -root");
    const std::string info = testing_support::CommandOutput("xwininfo -id " + std::to_string(box));
    EXPECT_LE(testing_support::XwininfoField(info, "Width"), testing_support::XwininfoField(root, "Width"));
    EXPECT_LE(testing_support::XwininfoField(info, "Height"), testing_support::XwininfoField(root, "Height"));
    EXPECT_GT(testing_support::XwininfoField(info, "Height"), 120) << "the text is on one line";
  });
}

TEST(MessageBox, RealDialogIsDismissedWithEnter) {
  // Another process presses Enter once the dialog has appeared.
  std::thread presser([] { testing_support::PressKeys(testing_support::WaitForWindow("Test caption"), "Return"); });
  EXPECT_EQ(MessageBoxA(nullptr, "Some text", "Test caption", MB_OK), IDOK);
  presser.join();
}

}  // namespace
