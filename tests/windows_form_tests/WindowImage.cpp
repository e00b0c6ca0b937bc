/*
 * Copies a window's client area from the screen into a DIB section and reads the pixels from its
 * memory.
 */
#include "tests/support/WindowImage.h"

namespace testing_support {

// The window's client area as the screen shows it, read through GDI.
WindowImage ReadWindow(HWND window) {
  WindowImage result;
  RECT client{};
  POINT origin{};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin) || client.right <= 0 || client.bottom <= 0)
    return result;
  const int width = client.right, height = client.bottom;
  // The negative height puts the top row first; 32-bit pixels need no row padding.
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section =
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return result;
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(target, section);
  if (BitBlt(target, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
    // GDI may batch the copy, so it is flushed before the bits are read directly.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    result.width = width;
    result.height = height;
    // Drops the unused high byte, leaving 0xRRGGBB.
    for (int i = 0; i < width * height; ++i) result.pixels.push_back(pixels[i] & 0xFFFFFF);
  }
  // The section must leave the DC before DeleteObject can free it.
  SelectObject(target, previous);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  DeleteObject(section);
  return result;
}

bool Viewable(HWND window) { return IsWindowVisible(window) && !IsIconic(window); }

}  // namespace testing_support
