/*
 * Puts an OpenGL context on a form's window and switches the display between modes. Creation goes
 * from device context to pixel format to rendering context, and the context is then made current.
 * The global PixelFormatSettings feeds both the pixel format and the full-screen colour depth, so
 * it must be filled in before either is requested. The view volume holds no context and acts on
 * whichever one is current.
 */
#include "glcontext/GLClass.h"

#include <cstring>
#include <vector>

#include "glbinding/GLuTable.h"
#include "glbinding/OpenGLTable.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/GLContext.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/PixelFormat.h"

TPixelFormatSettings PixelFormatSettings;

namespace {

// Level of entry `index` in a channel of `bits` bits at `shift`: the channel
// spread evenly over 0..255. A channel of 0 bits stays 0.
BYTE ChannelLevel(unsigned index, BYTE bits, BYTE shift) {
  // With 3 bits the mask is 7, so a channel value of 5 gives 5 * 255 / 7 = 182, and 7 gives
  // exactly 255.
  const auto mask = static_cast<std::uint8_t>((1u << bits) - 1u);
  if (mask == 0) return 0;
  return static_cast<BYTE>(((index >> shift) & mask) * 255u / mask);
}

// A palette of 2^cColorBits entries laid out by the format's channel masks.
HPALETTE CreateFormatPalette(const PIXELFORMATDESCRIPTOR& format) {
  // A logical palette counts its entries in 16 bits.
  if (format.cColorBits > 15) return nullptr;
  const unsigned count = 1u << format.cColorBits;
  // LOGPALETTE already contains one entry, hence count - 1 further ones; 8 colour bits make 256
  // entries in all.
  std::vector<std::byte> block(sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (unsigned i = 0; i < count; ++i) {
    palette->palPalEntry[i].peRed = ChannelLevel(i, format.cRedBits, format.cRedShift);
    palette->palPalEntry[i].peGreen = ChannelLevel(i, format.cGreenBits, format.cGreenShift);
    palette->palPalEntry[i].peBlue = ChannelLevel(i, format.cBlueBits, format.cBlueShift);
    palette->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(palette);
}

bool TryDisplayMode(DEVMODEA& mode, DWORD fields) {
  mode.dmFields = fields;
  return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

HPALETTE SetupPixelFormat(HDC dc) {
  PIXELFORMATDESCRIPTOR descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if (PixelFormatSettings.DoubleBuffer) descriptor.dwFlags |= PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PixelFormatSettings.ColorIndex ? PFD_TYPE_COLORINDEX : PFD_TYPE_RGBA;
  descriptor.cColorBits = PixelFormatSettings.ColorBits;
  descriptor.cDepthBits = PixelFormatSettings.DepthBits;
  descriptor.cStencilBits = PixelFormatSettings.StencilBits;
  descriptor.iLayerType = PFD_MAIN_PLANE;

  // The format has to be set on the device context before wglCreateContext can use it, so
  // CreateContext calls this function first.
  const int format = gl::ChoosePixelFormat(dc, &descriptor);
  SetPixelFormat(dc, format, &descriptor);
  // Overwrites the request with the format actually set: the palette flag and the channel bits and
  // shifts read below are the format's own.
  DescribePixelFormat(dc, format, sizeof descriptor, &descriptor);

  HPALETTE palette = nullptr;
  if (descriptor.dwFlags & PFD_NEED_PALETTE) {
    palette = CreateFormatPalette(descriptor);
    if (palette) {
      SelectPalette(dc, palette, 0);
      RealizePalette(dc);
    }
  }
  PixelFormatSettings.DoubleBuffer = true;
  PixelFormatSettings.ColorIndex = false;
  return palette;
}

void ChangeDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmDriverExtra = 0;
  for (DWORD number = 0; EnumDisplaySettingsA(nullptr, number, &mode); ++number) {
    // Compared in 64 bits, so a negative argument matches no mode. If the display refuses a
    // matching mode, the search goes on to the next match.
    if (static_cast<std::int64_t>(mode.dmBitsPerPel) == bits && static_cast<std::int64_t>(mode.dmPelsWidth) == width &&
        static_cast<std::int64_t>(mode.dmPelsHeight) == height &&
        ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL)
      return;
  }
  // Refills the structure after the failed enumeration that ended the loop; dmFields then selects
  // which members count.
  EnumDisplaySettingsA(nullptr, 0, &mode);
  mode.dmBitsPerPel = static_cast<DWORD>(bits);
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  // Each attempt asks for less: size and depth, depth alone, size alone, and at last the reset to
  // the default mode.
  if (TryDisplayMode(mode, DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT)) return;
  if (TryDisplayMode(mode, DM_BITSPERPEL)) return;
  if (TryDisplayMode(mode, DM_PELSWIDTH | DM_PELSHEIGHT)) return;
  ChangeDisplaySettingsA(nullptr, 0);
}

TOpenGL::TOpenGL(TForm* form) : Form(form) {}

// The form is not owned and must outlive this object, because the release calls Handle() on it.
TOpenGL::~TOpenGL() { ReleaseContext(); }

void TOpenGL::CreateContext() {
  DC = GetDC(Form->Handle());
  Palette = SetupPixelFormat(DC);
  RC = wglCreateContext(DC);
  MakeCurrent();
}

void TOpenGL::MakeCurrent() {
  if (DC && RC) wglMakeCurrent(DC, RC);
}

void TOpenGL::ClearBuffers() { gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

bool TOpenGL::SwapBuffers() { return ::SwapBuffers(DC) != 0; }

void TOpenGL::ReleaseContext() {
  // The display mode goes back first; the context, the palette and the device context follow, with
  // the device context last because the steps before it still use it.
  if (FullScreen) ChangeDisplayMode(0, 0, 0);
  if (RC) {
    wglMakeCurrent(DC, RC);
    wglDeleteContext(RC);
  }
  if (Palette) DeleteObject(Palette);
  ReleaseDC(Form->Handle(), DC);
}

void TOpenGL::SetFullScreen(bool value) {
  // Recorded so that ReleaseContext knows whether it has a display mode to restore.
  FullScreen = value;
  if (value) {
    ChangeDisplayMode(Width, Height, PixelFormatSettings.ColorBits);
    Form->SetLeft(0);
    Form->SetTop(0);
    // The border must go before the window is maximized: TForm::SetWindowState asks for true full
    // screen only when the style is bsNone.
    Form->SetBorderStyle(bsNone);
    Form->SetWindowState(wsMaximized);
    Form->BringToFront();
  } else {
    ChangeDisplayMode(0, 0, 0);
    Form->SetBorderStyle(bsSingle);
  }
}

void TViewVolume::Apply() {
  gl::glMatrixMode(GL_PROJECTION);
  gl::glLoadIdentity();
  // 640 x 480 gives 1.3333. Width and Height start at 0, so both must be set before the call.
  const auto aspect = static_cast<float>(static_cast<double>(Width) / static_cast<double>(Height));
  gl::gluPerspective(FieldOfView, static_cast<double>(aspect), ZNear, ZFar);
  gl::glViewport(X, Y, Width, Height);
}
