#include "app/Main.h"

#include "glbinding/OpenGLTable.h"
#include "platform/base/RecordingPlace.h"
#include "platform/base/SysUtils.h"

using namespace gl;

TMainForm* MainForm = nullptr;

namespace {

// Texture corner first, then position: {1, 0, 1, -1, 1} puts texture point (1, 0) at (1, -1, 1).
struct CubeVertex {
  GLfloat s, t, x, y, z;
};

struct CubeFace {
  GLfloat nx, ny, nz;
  CubeVertex vertices[4];
};

// Edge length 2 about the origin; every face wound counter-clockwise seen
// from outside and carrying the whole texture once.
constexpr CubeFace kCubeFaces[6] = {
    {0, 0, 0.5f, {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
    {0, 0, -0.5f, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {0, 0.5f, 0, {{0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1}}},
    {0, -0.5f, 0, {{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
    {0.5f, 0, 0, {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
    {-0.5f, 0, 0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
};

}  // namespace

TMainForm::TMainForm() : Timer(new TTimer(this)) {
  SetCaption("TTexture demo");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetLeft(192);
  SetTop(107);
  SetClientWidth(399);
  SetClientHeight(351);
  Timer->SetEnabled(false);
  Timer->SetInterval(10);
  Timer->OnTimer = [this](TObject* sender) { TimerTimer(sender); };
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

void TMainForm::FormCreate(TObject*) {
  OpenGL = std::make_unique<TOpenGL>(this);
  OpenGL->SetFullScreen(false);
  OpenGL->Width = 320;
  OpenGL->Height = 240;
  SetClientWidth(OpenGL->Width);
  SetClientHeight(OpenGL->Height);
  // The gl calls below act on the current context, so they have to come after this.
  OpenGL->CreateContext();

  ViewVolume = std::make_unique<TViewVolume>();
  ViewVolume->Width = OpenGL->Width;
  ViewVolume->Height = OpenGL->Height;

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  Texture = std::make_unique<TTexture>();
  Texture->LoadFromFile(platform::ExeDirectory() + "fan3.jpg");
  Texture->DisableBlend();

  StartTick = platform::GetTickCount();
  Capturing = false;

  Video = std::make_unique<TGLRenderToVideo>();
  Video->FileName = platform::ExeDirectory() + "test.avi";
  Video->FrameRate = 24;

  FrameBitmap = std::make_unique<TBitmap>();
  // Matches the client area, so GrabFrame copies pixel for pixel without stretching.
  FrameBitmap->SetWidth(ClientWidth());
  FrameBitmap->SetHeight(ClientHeight());

  Timer->SetEnabled(true);
}

void TMainForm::FormDestroy(TObject*) {
  // Stopped first, so that no tick reaches the objects released below.
  Timer->SetEnabled(false);
  // Needs no null check: Capturing is set only after the key handler has found Video present.
  if (Capturing) Video->StopCapture();
  Video.reset();
  FrameBitmap.reset();
  OpenGL.reset();
}

void TMainForm::FormKeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_ESCAPE) {
    Close();
  } else if (key == VK_F1) {
    // A creation that failed before the recorder was made leaves nothing to record with.
    if (!Video || !FrameBitmap) return;
    Capturing = !Capturing;
    if (!Capturing) {
      SetCaption("Not capturing....");
      Video->StopCapture();
    }
    if (Capturing) {
      SetCaption("Capture in progress...");
      GrabFrame(*FrameBitmap);
      // Beside the program where the user may record there, else in the
      // user's videos folder, made for a recording that starts.
      Video->FileName = platform::RecordingPlaceFor(Video->FileName);
      platform::RecordingFolders folders(Video->FileName);
      try {
        Video->StartCapture(*FrameBitmap);
      } catch (...) {
        // A start that failed records nothing: the caption says so, and the
        // next F1 starts a recording.
        Capturing = false;
        SetCaption("Not capturing....");
        Video->StopCapture();
        throw;
      }
      folders.Keep();
    }
  }
}

void TMainForm::GrabFrame(TBitmap& bitmap) {
  const TRect source = Rect(0, 0, ClientWidth(), ClientHeight());
  const TRect destination = bitmap.Canvas()->ClipRect();
  bitmap.Canvas()->CopyRect(destination, *Canvas(), source);
}

void TMainForm::TimerTimer(TObject*) {
  OpenGL->ClearBuffers();
  ViewVolume->Apply();
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
  ElapsedTicks = platform::GetTickCount() - StartTick;
  glTranslatef(0.0f, 0.0f, -10.0f);
  // In degrees: a full turn takes 18000 ticks here and 21600 about y, so the pose repeats after
  // 108000. Vertices meet the y rotation first, then this one, then the shift.
  glRotatef(static_cast<GLfloat>(ElapsedTicks) / 50.0f, 1.0f, 0.0f, 0.0f);
  glRotatef(static_cast<GLfloat>(ElapsedTicks) / 60.0f, 0.0f, 1.0f, 0.0f);
  Texture->DisableBlend();
  Texture->Bind();
  DrawCube();
  OpenGL->SwapBuffers();
  if (Capturing) {
    // Holds back further ticks while this frame is written; the timer resumes after success or a
    // handled failure.
    Timer->SetEnabled(false);
    try {
      GrabFrame(*FrameBitmap);
      Video->AddFrame(*FrameBitmap);
    } catch (...) {
      // A frame that cannot be recorded ends the recording, complete on
      // disk; the cube goes on turning and the next F1 records anew.
      Capturing = false;
      SetCaption("Not capturing....");
      Video->StopCapture();
      Timer->SetEnabled(true);
      throw;
    }
    Timer->SetEnabled(true);
  }
}

void TMainForm::DrawCube() {
  glBegin(GL_QUADS);
  for (const CubeFace& face : kCubeFaces) {
    // One normal serves the four corners, since it stays current until changed.
    glNormal3f(face.nx, face.ny, face.nz);
    for (const CubeVertex& v : face.vertices) {
      // Must precede glVertex3f, which takes the texture coordinate current at that moment.
      glTexCoord2f(v.s, v.t);
      glVertex3f(v.x, v.y, v.z);
    }
  }
  glEnd();
}
