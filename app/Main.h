// The main form: a fixed 320 x 240 window whose client area shows a textured
// cube that turns by elapsed time.
#pragma once

#include <cstdint>
#include <memory>

#include "capture/GLRenderToVideo.h"
#include "glcontext/GLClass.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "texture/GLTexture.h"

class TMainForm : public TForm {
 public:
  // Builds the form from its design-time settings; runs no handler.
  TMainForm();

  void FormCreate(TObject* sender);
  void FormDestroy(TObject* sender);
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void TimerTimer(TObject* sender);
  void DrawCube();
  // Copies the client area, as it is shown, into the bitmap.
  void GrabFrame(TBitmap& bitmap);

  TTimer* Timer;  // owned by the form, as its component
  // Made by FormCreate, freed by FormDestroy.
  std::unique_ptr<TOpenGL> OpenGL;
  // These two are not freed by FormDestroy: they last as long as the form
  // object, to the end of the program.
  std::unique_ptr<TViewVolume> ViewVolume;
  std::unique_ptr<TTexture> Texture;
  std::uint32_t StartTick = 0;
  std::uint32_t ElapsedTicks = 0;
  bool Capturing = false;
  // Made by FormCreate, freed by FormDestroy.
  std::unique_ptr<TGLRenderToVideo> Video;
  std::unique_ptr<TBitmap> FrameBitmap;
};

extern TMainForm* MainForm;
