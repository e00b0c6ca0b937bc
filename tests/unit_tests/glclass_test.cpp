// The rendering-context unit without a display: the pixel-format request, the
// palette of a palette format, display-mode switching against a scripted
// list, and the calls of the view volume.
#include "glcontext/GLClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/PixelFormat.h"
#include "tests/support/GLRecorder.h"

namespace {

using testing_support::Call;
using testing_support::CallLog;
using testing_support::GLRecording;
using testing_support::ptr;

// Holds the last descriptor handed to RecordRequest. It sits at file scope because the hook is a
// plain function pointer and cannot capture a test's own variables.
PIXELFORMATDESCRIPTOR requested;

// Copies the descriptor rather than keeping the pointer, so tests can read it after the caller's
// own descriptor is gone. The result 1 names the first pixel format, as formats are numbered from
// 1, and the scripted lists here hold just one.
int RecordRequest(HDC, const PIXELFORMATDESCRIPTOR* descriptor) {
  std::memcpy(&requested, descriptor, sizeof requested);
  return 1;
}

// What a scripted pixel format offers beyond a double-buffered GL window
// with 16 depth and 8 stencil bits.
struct FormatSpec {
  DWORD flags = 0;
  BYTE colorBits = 0;
  // A shift is the position of the channel's lowest bit within a pixel value or palette index.
  BYTE red = 0, redShift = 0;
  BYTE green = 0, greenShift = 0;
  BYTE blue = 0, blueShift = 0;
};

// Fields not assigned here stay zero through the empty initialiser, including the pixel type,
// whose zero value is PFD_TYPE_RGBA.
PIXELFORMATDESCRIPTOR Format(const FormatSpec& spec) {
  PIXELFORMATDESCRIPTOR f{};
  f.nSize = sizeof f;
  f.nVersion = 1;
  f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | spec.flags;
  f.cColorBits = spec.colorBits;
  f.cRedBits = spec.red, f.cRedShift = spec.redShift;
  f.cGreenBits = spec.green, f.cGreenShift = spec.greenShift;
  f.cBlueBits = spec.blue, f.cBlueShift = spec.blueShift;
  f.cDepthBits = 16;
  f.cStencilBits = 8;
  return f;
}

// A form and a scripted display offering one pixel format.
class PixelFormatTest : public ::testing::Test {
 protected:
  // Call this before anything sets up a pixel format. It puts RecordRequest in place of the hook
  // that is there once the recording member exists.
  void Use(const PIXELFORMATDESCRIPTOR& format) {
    platform::UseScriptedPixelFormats({format});
    gl::ChoosePixelFormat = &RecordRequest;
  }
  // Runs before the members are destroyed, so the form still exists when the scripted list is
  // emptied.
  void TearDown() override { platform::UseScriptedPixelFormats({}); }

  GLRecording recording;
  TForm form;
};

TEST_F(PixelFormatTest, RequestFollowsTheSettingsAndResetsTheTwoFlags) {
  Use(Format({.colorBits = 24, .red = 8, .redShift = 16, .green = 8, .greenShift = 8, .blue = 8}));
  HDC dc = GetDC(form.Handle());
  EXPECT_EQ(SetupPixelFormat(dc), nullptr);
  EXPECT_EQ(requested.nSize, 40);
  EXPECT_EQ(requested.nVersion, 1);
  // 37 is 32 + 4 + 1: OpenGL support, drawing to a window and double buffering. With double
  // buffering off, the second request below expects 36.
  EXPECT_EQ(requested.dwFlags, 37u);
  EXPECT_EQ(requested.iPixelType, PFD_TYPE_RGBA);
  EXPECT_EQ(requested.cColorBits, 16);
  EXPECT_EQ(requested.cDepthBits, 16);
  EXPECT_EQ(requested.cStencilBits, 8);
  // Clears the fields already checked and compares the rest with an all-zero descriptor, so a
  // stray value in any other field fails the test. The pixel type needs no clearing because
  // PFD_TYPE_RGBA is 0.
  PIXELFORMATDESCRIPTOR zeroedRest = requested;
  zeroedRest.nSize = zeroedRest.nVersion = 0;
  zeroedRest.dwFlags = 0;
  zeroedRest.cColorBits = zeroedRest.cDepthBits = zeroedRest.cStencilBits = 0;
  const PIXELFORMATDESCRIPTOR zero{};
  EXPECT_EQ(std::memcmp(&zeroedRest, &zero, sizeof zero), 0);

  // The settings are shared global state. SetupPixelFormat puts DoubleBuffer and ColorIndex back
  // to their defaults after using them, but leaves the bit counts as the caller set them.
  PixelFormatSettings.DoubleBuffer = false;
  PixelFormatSettings.ColorIndex = true;
  PixelFormatSettings.ColorBits = 8;
  SetupPixelFormat(dc);
  EXPECT_EQ(requested.dwFlags, 36u);
  EXPECT_EQ(requested.iPixelType, PFD_TYPE_COLORINDEX);
  EXPECT_EQ(requested.cColorBits, 8);
  EXPECT_TRUE(PixelFormatSettings.DoubleBuffer);
  EXPECT_FALSE(PixelFormatSettings.ColorIndex);
  EXPECT_EQ(PixelFormatSettings.ColorBits, 8);
  EXPECT_EQ(PixelFormatSettings.DepthBits, 16);
  EXPECT_EQ(PixelFormatSettings.StencilBits, 8);
  // ColorBits outlives the call, so it goes back to 16 by hand; otherwise later tests in this
  // process would request 8 bits.
  PixelFormatSettings.ColorBits = 16;
  ReleaseDC(form.Handle(), dc);
}

TEST_F(PixelFormatTest, PaletteFormatGetsItsPaletteSelectedRealisedAndDeleted) {
  // Index bits 0 to 2 are red, 3 to 5 green and 6 to 7 blue, so red and green run from 0 to 7 and
  // blue from 0 to 3.
  Use(Format(
      {.flags = PFD_NEED_PALETTE, .colorBits = 8, .red = 3, .green = 3, .greenShift = 3, .blue = 2, .blueShift = 6}));
  // Declared outside the block so that the handle value can still be queried after the context has
  // been destroyed.
  HPALETTE palette = nullptr;
  {
    TOpenGL context(&form);
    context.CreateContext();
    palette = context.Palette;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(context.RC, nullptr);  // a scripted format has no GL behind it
    EXPECT_EQ(GetCurrentObject(context.DC, OBJ_PAL), palette);
    EXPECT_EQ(platform::RealizeCount(palette), 1);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
    auto rgb = [&](int i) { return std::make_tuple(entries[i].peRed, entries[i].peGreen, entries[i].peBlue); };
    // Each channel is cut out of the index and scaled to 255. Index 7 is red 7 of 7, 56 is 7 << 3
    // and so full green, and 192 is 3 << 6 and so full blue.
    EXPECT_EQ(rgb(7), std::make_tuple(255, 0, 0));
    EXPECT_EQ(rgb(56), std::make_tuple(0, 255, 0));
    EXPECT_EQ(rgb(192), std::make_tuple(0, 0, 255));
    EXPECT_EQ(rgb(255), std::make_tuple(255, 255, 255));
    // Partial levels round down: red 3 of 7 gives 3 * 255 / 7 = 109, and index 64 is blue 1 of 3,
    // which gives 85.
    EXPECT_EQ(rgb(3), std::make_tuple(109, 0, 0));
    EXPECT_EQ(rgb(64), std::make_tuple(0, 0, 85));
  }
  // GetObjectType gives 0 for a handle that no longer names an object, which shows that the
  // context's destructor deleted the palette.
  EXPECT_EQ(GetObjectType(palette), 0u);
}

TEST_F(PixelFormatTest, ChannelOfNoBitsGivesZeroes) {
  // Four colour bits make 16 entries. Index 15 is red 3 of 3 and green 3 of 3, while blue has a
  // maximum of 0, so there is nothing to scale by and it must come out as 0 everywhere.
  Use(Format({.flags = PFD_NEED_PALETTE, .colorBits = 4, .red = 2, .green = 2, .greenShift = 2}));
  HDC dc = GetDC(form.Handle());
  HPALETTE palette = SetupPixelFormat(dc);
  PALETTEENTRY entries[16];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 16, entries), 16u);
  EXPECT_EQ(entries[15].peRed, 255);
  EXPECT_EQ(entries[15].peGreen, 255);
  for (const auto& entry : entries) EXPECT_EQ(entry.peBlue, 0);
  // SetupPixelFormat was called without a TOpenGL here, so the test owns the returned palette and
  // deletes it.
  DeleteObject(palette);
  ReleaseDC(form.Handle(), dc);
}

// A display that lists scripted modes and accepts the requests a rule allows;
// it records every change request.
class ScriptedDisplay : public platform::DisplaySettings {
 public:
  struct Mode {
    DWORD bits, width, height;
  };
  std::vector<Mode> modes;
  // Refuses everything by default, so a test that sets no rule walks through all the fallbacks.
  std::function<bool(const DEVMODEA&)> accepts = [](const DEVMODEA&) { return false; };
  std::vector<std::string> requests;
  // Called before the restore is logged, so a test can inspect other state at that moment.
  std::function<void()> onRestore = [] {};

  // Returning false past the end of the list is what stops the caller's enumeration.
  bool Mode(DWORD number, DEVMODEA& mode) override {
    if (number >= modes.size()) return false;
    mode.dmBitsPerPel = modes[number].bits;
    mode.dmPelsWidth = modes[number].width;
    mode.dmPelsHeight = modes[number].height;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return true;
  }
  // A null mode asks for the registry settings back, as with ChangeDisplaySettings; it always
  // succeeds and is logged as the bare word "restore". Other requests are logged with their field
  // mask, since the mask tells the fallbacks apart.
  LONG Change(const DEVMODEA* mode, DWORD flags) override {
    if (!mode) {
      onRestore();
      requests.push_back("restore");
      return DISP_CHANGE_SUCCESSFUL;
    }
    char text[80];
    std::snprintf(text, sizeof text, "%#x %u %ux%u flags %u", mode->dmFields, mode->dmBitsPerPel, mode->dmPelsWidth,
                  mode->dmPelsHeight, flags);
    requests.emplace_back(text);
    return accepts(*mode) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
  }
};

class DisplayModeTest : public ::testing::Test {
 protected:
  // The display member is already built when this body runs, and the destructor body unregisters
  // it before it is destroyed, so the registered pointer does not dangle.
  DisplayModeTest() { platform::SetDisplaySettings(&display); }
  ~DisplayModeTest() override { platform::SetDisplaySettings(nullptr); }
  ScriptedDisplay display;
};

TEST_F(DisplayModeTest, FirstAcceptedListedMatchEndsIt) {
  // Entries 1 and 3 match; entry 0 has the wrong depth and entry 2 the wrong size. The first match
  // is refused and the second accepted, so there are two requests and no fallback.
  display.modes = {{32, 640, 480}, {16, 640, 480}, {16, 800, 600}, {16, 640, 480}};
  int seen = 0;
  display.accepts = [&](const DEVMODEA&) { return ++seen == 2; };  // refuses the first match
  ChangeDisplayMode(640, 480, 16);
  EXPECT_EQ(display.requests, (std::vector<std::string>{"0x1c0000 16 640x480 flags 4", "0x1c0000 16 640x480 flags 4"}));
}

TEST_F(DisplayModeTest, FallbacksComeInOrderAndTheFirstSuccessEndsThem) {
  // Neither entry is 640x480 at 16 bits, so no listed mode is tried. The requests then carry all
  // three fields (0x1c0000), depth alone (0x40000), size alone (0x180000), and finally the
  // restore.
  display.modes = {{32, 1280, 1024}, {32, 640, 480}};
  struct Case {
    DWORD acceptedFields;  // 0: none accepted
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, {"0x1c0000 16 640x480 flags 4", "0x40000 16 640x480 flags 4", "0x180000 16 640x480 flags 4", "restore"}},
      {0x40000, {"0x1c0000 16 640x480 flags 4", "0x40000 16 640x480 flags 4"}},
      {0x180000, {"0x1c0000 16 640x480 flags 4", "0x40000 16 640x480 flags 4", "0x180000 16 640x480 flags 4"}},
  };
  for (const Case& c : cases) {
    // The cases share one display, so the log must be emptied between them.
    display.requests.clear();
    display.accepts = [&](const DEVMODEA& mode) { return mode.dmFields == c.acceptedFields; };
    ChangeDisplayMode(640, 480, 16);
    EXPECT_EQ(display.requests, c.expected) << std::hex << c.acceptedFields;
  }
}

TEST_F(DisplayModeTest, ZeroRequestEndsWithTheRestore) {
  display.modes = {{32, 1280, 1024}};
  ChangeDisplayMode(0, 0, 0);
  EXPECT_EQ(display.requests, (std::vector<std::string>{"0x1c0000 0 0x0 flags 4", "0x40000 0 0x0 flags 4",
                                                        "0x180000 0 0x0 flags 4", "restore"}));
}

TEST_F(DisplayModeTest, FullScreenOnAFreshObjectAsksFor640x480At16Bits) {
  TForm form;
  TOpenGL context(&form);
  context.SetFullScreen(true);
  ASSERT_FALSE(display.requests.empty());
  EXPECT_EQ(display.requests.front(), "0x1c0000 16 640x480 flags 4");
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Top(), 0);
  // Entering full screen with every request refused also ends in a restore, so the log is cleared
  // to make sure the one found below comes from leaving.
  display.requests.clear();
  context.SetFullScreen(false);
  EXPECT_EQ(display.requests.back(), "restore");
  EXPECT_EQ(form.BorderStyle(), bsSingle);
}

TEST_F(DisplayModeTest, ReleaseRestoresTheDisplayBeforeGivingBackThePalette) {
  platform::UseScriptedPixelFormats({Format(
      {.flags = PFD_NEED_PALETTE, .colorBits = 8, .red = 3, .green = 3, .greenShift = 3, .blue = 2, .blueShift = 6})});
  GLRecording recording;
  gl::ChoosePixelFormat = &RecordRequest;
  TForm form;
  // On the heap so that the test decides when the destructor runs, while the form is still alive.
  auto* context = new TOpenGL(&form);
  context->CreateContext();
  const HPALETTE palette = context->Palette;
  // Set directly, without SetFullScreen, so no mode change is requested and the destructor still
  // sees a full-screen context to restore.
  context->FullScreen = true;
  bool paletteLiveAtRestore = false;
  display.onRestore = [&] { paletteLiveAtRestore = GetObjectType(palette) != 0; };
  delete context;
  EXPECT_EQ(display.requests.back(), "restore");
  EXPECT_TRUE(paletteLiveAtRestore);
  EXPECT_EQ(GetObjectType(palette), 0u);
  platform::UseScriptedPixelFormats({});
}

TEST(ViewVolume, ApplyLoadsTheProjectionAndTheViewport) {
  GLRecording recording;
  TViewVolume volume;
  EXPECT_EQ(volume.FieldOfView, 30.0);
  EXPECT_EQ(volume.ZNear, 1.0);
  EXPECT_EQ(volume.ZFar, 100.0);
  volume.Width = 320;
  volume.Height = 240;
  volume.Apply();
  // The second call must repeat the same four calls. Loading the identity first keeps one
  // projection from being multiplied onto the last.
  volume.Apply();
  // The aspect ratio is 320 / 240 held as a float and widened to double, hence 1.3333333730697632.
  const std::vector<std::string> once = {Call("glMatrixMode", GL_PROJECTION), "glLoadIdentity()",
                                         "gluPerspective(30, 1.3333333730697632, 1, 100)",
                                         "glViewport(0, 0, 320, 240)"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(CallLog(), twice);
}

TEST(RenderingContext, ClearBuffersClearsColourDepthAndStencil) {
  GLRecording recording;
  TForm form;
  TOpenGL context(&form);
  context.ClearBuffers();
  EXPECT_EQ(CallLog(), std::vector<std::string>{
                           Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)});
}

}  // namespace
