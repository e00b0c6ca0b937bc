// The rendering context on a form's window, full-screen display switching and
// the perspective view volume.
#pragma once

#include <cstdint>

#include "platform/forms/Forms.h"
#include "platform/winapi/Types.h"

// What every pixel-format request asks for. SetupPixelFormat resets
// DoubleBuffer and ColorIndex after each use; ColorBits is also the depth of
// the full-screen display mode.
struct TPixelFormatSettings {
  bool DoubleBuffer = true;
  bool ColorIndex = false;
  std::uint8_t ColorBits = 16;
  std::uint8_t DepthBits = 16;
  std::uint8_t StencilBits = 8;
};
extern TPixelFormatSettings PixelFormatSettings;

// Chooses and sets the pixel format on the device context; returns the
// palette it made and realised when the format needs one, or null.
HPALETTE SetupPixelFormat(HDC dc);

// Sets a display mode of that size and depth, falling back as best it can;
// (0, 0, 0) returns the display to the mode it had at start.
void ChangeDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits);

// One OpenGL rendering context on the window of a form.
class TOpenGL : public TObject {
 public:
  explicit TOpenGL(TForm* form);
  ~TOpenGL() override;
  TOpenGL(const TOpenGL&) = delete;
  TOpenGL& operator=(const TOpenGL&) = delete;

  void CreateContext();
  void MakeCurrent();
  void ClearBuffers();
  bool SwapBuffers();
  void ReleaseContext();
  void SetFullScreen(bool value);

  HDC DC = nullptr;
  HGLRC RC = nullptr;
  HPALETTE Palette = nullptr;
  bool FullScreen = false;
  std::int32_t Width = 640;
  std::int32_t Height = 480;
  TForm* Form;
};

// A symmetric perspective frustum and a viewport.
class TViewVolume : public TObject {
 public:
  TViewVolume() = default;

  // Loads the projection and the viewport; GL_PROJECTION stays current.
  void Apply();

  double FieldOfView = 30.0;
  double ZNear = 1.0;
  double ZFar = 100.0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};
