// Reading what a form's window shows on Windows: the frame GL presented
// last, read from the rendering context drawing into the window (whole where
// the window is covered or off the screen), else the window's pixels on the
// screen through GDI; for a minimised window, the picture kept as it went.
#include <GL/gl.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/Window.h"

namespace platform {
namespace {

constexpr GLenum kBgra = 0x80E1;  // GL_BGRA: four bytes as 0xAARRGGBB

// From the current rendering context, where it draws into the window. After
// the swap the back buffer still holds the frame presented, unless the pixel
// format exchanges the buffers (then the front one holds it): drivers that
// copy on swap (Mesa's, Wine's) read black from the front buffer.
bool ReadPresentedFrame(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  const HDC dc = wglGetCurrentDC();
  if (!dc || WindowFromDC(dc) != window.hwnd) return false;
  RECT client{};
  GetClientRect(window.hwnd, &client);
  if (x < 0 || y < 0 || x + width > client.right || y + height > client.bottom) return false;
  GLint readBuffer = GL_BACK, packAlignment = 4;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  PIXELFORMATDESCRIPTOR format{};
  DescribePixelFormat(dc, GetPixelFormat(dc), sizeof format, &format);
  glReadBuffer(format.dwFlags & PFD_SWAP_EXCHANGE ? GL_FRONT : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // One read of the rectangle, bottom row first as GL gives it.
  static std::vector<std::uint32_t> rows;
  rows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  glReadPixels(x, client.bottom - (y + height), width, height, kBgra, GL_UNSIGNED_BYTE, rows.data());
  glReadBuffer(static_cast<GLenum>(readBuffer));
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  if (glGetError() != GL_NO_ERROR) return false;
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* from = rows.data() + static_cast<std::ptrdiff_t>(height - 1 - row) * width;
    std::transform(from, from + width, out + static_cast<std::ptrdiff_t>(row) * stride,
                   [](std::uint32_t pixel) { return pixel & 0xFFFFFF; });
  }
  return true;
}

// The window's pixels as the screen shows them, through GDI.
bool ReadFromScreen(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  if (IsIconic(window.hwnd) || !IsWindowVisible(window.hwnd)) return false;
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section =
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return false;
  HDC source = GetDC(window.hwnd);
  HDC target = CreateCompatibleDC(source);
  HGDIOBJ previous = SelectObject(target, section);
  const bool copied = BitBlt(target, 0, 0, width, height, source, x, y, SRCCOPY);
  SelectObject(target, previous);
  DeleteDC(target);
  ReleaseDC(window.hwnd, source);
  if (copied) {
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int row = 0; row < height; ++row)
      std::transform(pixels + static_cast<std::ptrdiff_t>(row) * width,
                     pixels + static_cast<std::ptrdiff_t>(row + 1) * width,
                     out + static_cast<std::ptrdiff_t>(row) * stride, [](std::uint32_t p) { return p & 0xFFFFFF; });
  }
  DeleteObject(section);
  return copied;
}

bool ReadShownPicture(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  return ReadPresentedFrame(window, x, y, width, height, out, stride) ||
         ReadFromScreen(window, x, y, width, height, out, stride);
}

// A minimised window's client area has no pixels: GL draws nowhere.
bool ReadKeptPicture(const Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  if (window.kept.empty() || x < 0 || y < 0 || x + width > window.keptWidth || y + height > window.keptHeight)
    return false;
  for (int row = 0; row < height; ++row)
    std::copy_n(window.kept.data() + static_cast<std::ptrdiff_t>(y + row) * window.keptWidth + x, width,
                out + static_cast<std::ptrdiff_t>(row) * stride);
  return true;
}

}  // namespace

void KeepPicture(Window& window) {
  RECT client{};
  if (IsIconic(window.hwnd) || !GetClientRect(window.hwnd, &client)) return;
  window.keptWidth = client.right;
  window.keptHeight = client.bottom;
  window.kept.resize(static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom));
  if (window.kept.empty() ||
      !ReadShownPicture(window, 0, 0, client.right, client.bottom, window.kept.data(), client.right))
    window.kept.clear();
}

bool TakeWindowPicture(Window&, BitmapHandle) { return false; }

bool ReadWindowPicture(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  if (!window.hwnd && window.owner) window.owner->MakeWindow();
  if (!window.hwnd) return false;
  if (IsIconic(window.hwnd)) return ReadKeptPicture(window, x, y, width, height, out, stride);
  return ReadShownPicture(window, x, y, width, height, out, stride);
}

}  // namespace platform
