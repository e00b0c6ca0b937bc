// The main form without a display: the GL calls of creation, of a frame and
// of the cube, the angles from elapsed time, and the keys.
#include <gtest/gtest.h>

#include "app/Main.h"
#include "platform/base/SysUtils.h"
#include "platform/winapi/MessageBox.h"
#include "tests/support/FixedTick.h"
#include "tests/support/GLRecorder.h"

namespace {

using testing_support::Call;
using testing_support::CallLog;
using testing_support::GLRecording;
using testing_support::ptr;

// Laid out a face at a time: its normal, then its corners two to a line.
// clang-format off
const std::vector<std::string> kCubeCalls = {
    Call("glBegin", GL_QUADS),
    "glNormal3f(0, 0, 0.5)",
    "glTexCoord2f(0, 0)", "glVertex3f(-1, -1, 1)", "glTexCoord2f(1, 0)", "glVertex3f(1, -1, 1)",
    "glTexCoord2f(1, 1)", "glVertex3f(1, 1, 1)", "glTexCoord2f(0, 1)", "glVertex3f(-1, 1, 1)",
    "glNormal3f(0, 0, -0.5)",
    "glTexCoord2f(1, 0)", "glVertex3f(-1, -1, -1)", "glTexCoord2f(1, 1)", "glVertex3f(-1, 1, -1)",
    "glTexCoord2f(0, 1)", "glVertex3f(1, 1, -1)", "glTexCoord2f(0, 0)", "glVertex3f(1, -1, -1)",
    "glNormal3f(0, 0.5, 0)",
    "glTexCoord2f(0, 1)", "glVertex3f(-1, 1, -1)", "glTexCoord2f(0, 0)", "glVertex3f(-1, 1, 1)",
    "glTexCoord2f(1, 0)", "glVertex3f(1, 1, 1)", "glTexCoord2f(1, 1)", "glVertex3f(1, 1, -1)",
    "glNormal3f(0, -0.5, 0)",
    "glTexCoord2f(1, 1)", "glVertex3f(-1, -1, -1)", "glTexCoord2f(0, 1)", "glVertex3f(1, -1, -1)",
    "glTexCoord2f(0, 0)", "glVertex3f(1, -1, 1)", "glTexCoord2f(1, 0)", "glVertex3f(-1, -1, 1)",
    "glNormal3f(0.5, 0, 0)",
    "glTexCoord2f(1, 0)", "glVertex3f(1, -1, -1)", "glTexCoord2f(1, 1)", "glVertex3f(1, 1, -1)",
    "glTexCoord2f(0, 1)", "glVertex3f(1, 1, 1)", "glTexCoord2f(0, 0)", "glVertex3f(1, -1, 1)",
    "glNormal3f(-0.5, 0, 0)",
    "glTexCoord2f(0, 0)", "glVertex3f(-1, -1, -1)", "glTexCoord2f(1, 0)", "glVertex3f(-1, -1, 1)",
    "glTexCoord2f(1, 1)", "glVertex3f(-1, 1, 1)", "glTexCoord2f(0, 1)", "glVertex3f(-1, 1, -1)",
    "glEnd()",
};
// clang-format on

// The main form created as at start-up, with the tick count under the test's control.
class MainFormTest : public ::testing::Test {
 protected:
  // CreateForm fills in the global MainForm, which the form's code and the hooks below can then
  // use; the returned pointer is the same object.
  TMainForm* Create() {
    application.CreateForm(MainForm);
    return MainForm;
  }

  // The tick and the recorder are declared before the application, so they are in place first and
  // outlast it. The value 5000 is what creation stores as StartTick.
  testing_support::FixedTick tick{5000};
  GLRecording recording;
  TApplication application;
};

TEST_F(MainFormTest, CreationSetsTheGlobalStateThenEnablesTheTimer) {
  // Static because the hook must be a lambda without captures to convert to a function pointer. It
  // starts as true so that the check below fails if the hook does not run.
  static bool timerEnabledAtLastGLCall = true;
  // Logs the call itself, since it replaces the recorder's own entry and the full sequence is
  // compared below. It reads MainForm during creation, so the global has to be assigned before the
  // form's creation code runs.
  gl::glPolygonMode = [](GLenum face, GLenum mode) {
    CallLog().push_back(Call("glPolygonMode", face, mode));
    timerEnabledAtLastGLCall = MainForm->Timer->Enabled();
  };
  TMainForm* form = Create();
  // The global state, then the texture from fan3.jpg beside the executable.
  EXPECT_EQ(CallLog(), (std::vector<std::string>{
                           Call("ChoosePixelFormat", ptr, ptr),
                           Call("glEnable", GL_DEPTH_TEST),
                           Call("glEnable", GL_TEXTURE_2D),
                           Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE),
                           Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL),
                           Call("glGenTextures", 1, ptr),
                           Call("glBindTexture", GL_TEXTURE_2D, 0),
                           Call("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                           Call("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                           Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr),
                           Call("glDisable", GL_BLEND),
                       }));
  // The timer must still be off while the GL state is being set up, or a tick could draw a frame
  // with half of it in place.
  EXPECT_FALSE(timerEnabledAtLastGLCall);
  EXPECT_TRUE(form->Timer->Enabled());
  EXPECT_EQ(form->Timer->Interval(), 10u);
  EXPECT_EQ(form->StartTick, 5000u);
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 240);
  EXPECT_EQ(form->Caption(), "TTexture demo");
  EXPECT_EQ(form->BorderStyle(), bsSingle);
  EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMinimize);
  EXPECT_EQ(form->Left(), 192);
  EXPECT_EQ(form->Top(), 107);
  EXPECT_EQ(form->OpenGL->Width, 320);
  EXPECT_EQ(form->ViewVolume->Width, 320);
  EXPECT_EQ(form->ViewVolume->Height, 240);
}

TEST_F(MainFormTest, DrawCubeIssuesItsFiftySixCalls) {
  TMainForm* form = Create();
  // Drops the calls made by creation so that the cube's calls stand alone.
  CallLog().clear();
  form->DrawCube();
  EXPECT_EQ(CallLog(), kCubeCalls);
  // One glBegin, six faces of one normal plus four pairs of texture coordinate and vertex (6 * 9 =
  // 54), and one glEnd.
  EXPECT_EQ(CallLog().size(), 56u);
}

TEST_F(MainFormTest, FrameTurnsTheCubeByElapsedMilliseconds) {
  struct Case {
    // Unsigned 32-bit like the tick count, so that now - start wraps the same way: 0x10 -
    // 0xFFFFFF00 is 0x110, or 272 ms.
    std::uint32_t start, now;
    const char* rotateX;
    const char* rotateY;
  };
  // The angle is ms / 50 degrees about X and ms / 60 about Y: 12345 ms gives 246.9 and 205.75, and
  // 272 ms gives 5.44 and 4.5333. The strings show the nearest float to nine digits, hence
  // 246.899994.
  const Case cases[] = {
      {5000, 5000 + 12345, "glRotatef(246.899994, 1, 0, 0)", "glRotatef(205.75, 0, 1, 0)"},
      {5000, 5003, "glRotatef(0.0599999987, 1, 0, 0)", "glRotatef(0.0500000007, 0, 1, 0)"},
      // The tick count wraps: 0x110 ms after a start just below 2^32.
      {0xFFFFFF00u, 0x10, "glRotatef(5.44000006, 1, 0, 0)", "glRotatef(4.5333333, 0, 1, 0)"},
      // After 2^32 ms the cube is back at its start orientation.
      {5000, 5000, "glRotatef(0, 1, 0, 0)", "glRotatef(0, 0, 1, 0)"},
  };
  TMainForm* form = Create();
  for (const Case& c : cases) {
    // One form serves all the cases, so each sets its own start and current tick instead of
    // creating the form again.
    form->StartTick = c.start;
    tick.Set(c.now);
    CallLog().clear();
    // Calls the timer's handler directly, so one frame is drawn with no message loop or real
    // waiting.
    form->TimerTimer(form->Timer);
    // The order matters: the identity load comes before the translation and rotations, and no
    // other matrix mode is selected between them, so each frame starts afresh and the angles do
    // not add up from frame to frame.
    std::vector<std::string> expected = {
        Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
        Call("glMatrixMode", GL_PROJECTION),
        "glLoadIdentity()",
        "gluPerspective(30, 1.3333333730697632, 1, 100)",
        "glViewport(0, 0, 320, 240)",
        "glTranslatef(0, 0, -10)",
        c.rotateX,
        c.rotateY,
        Call("glDisable", GL_BLEND),
        Call("glBindTexture", GL_TEXTURE_2D, 0)};
    expected.insert(expected.end(), kCubeCalls.begin(), kCubeCalls.end());
    EXPECT_EQ(CallLog(), expected) << c.rotateX;
    // The difference is taken modulo 2^32 on both sides, so the wrapped case holds as well.
    EXPECT_EQ(form->ElapsedTicks, c.now - c.start);
  }
}

TEST_F(MainFormTest, EscapeClosesWhateverTheModifiersAndOtherKeysDoNothing) {
  TMainForm* form = Create();
  // The first key is F2, the neighbour of F1, which catches a key comparison that is off by one.
  // Each key is checked for closing the program, starting a capture and changing the caption.
  for (WORD key : {WORD{VK_F1 + 1}, WORD{'A'}, WORD{VK_RETURN}}) {
    form->DoKeyDown(key, 0);
    EXPECT_FALSE(application.Terminated()) << key;
    EXPECT_FALSE(form->Capturing) << key;
    EXPECT_EQ(form->Caption(), "TTexture demo") << key;
  }
  // Escape comes last because it terminates the application, and the checks above need it still
  // running.
  form->DoKeyDown(VK_ESCAPE, ssShift | ssCtrl);
  EXPECT_TRUE(application.Terminated());
}

TEST_F(MainFormTest, FailureDuringCreationIsReportedAndLeavesTheTimerOff) {
  std::vector<std::string> boxes;
  // The handler captures a local by reference, so it has to be removed before this test returns;
  // that happens as soon as creation is over.
  platform::SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  // glEnable is the first GL call of creation after the pixel format is chosen, so the exception
  // cuts the set-up short before the texture is loaded.
  gl::glEnable = [](GLenum) { throw Exception("no GL here"); };
  TMainForm* form = Create();
  platform::SetMessageBoxHandler(nullptr);
  // The exception does not escape CreateForm: its text appears in a single message box and the
  // form remains usable.
  EXPECT_EQ(boxes, std::vector<std::string>{"no GL here"});
  // Enabling the timer is the last step of creation, so a failure before it means no frame is
  // drawn on incomplete GL state.
  EXPECT_FALSE(form->Timer->Enabled());
  // There is no recorder to switch on; F1 changes nothing.
  form->DoKeyDown(VK_F1, 0);
  EXPECT_FALSE(form->Capturing);
  EXPECT_EQ(form->Caption(), "TTexture demo");
}

}  // namespace
