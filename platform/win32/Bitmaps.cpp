// The forms' bitmaps on Windows: top-down DIB sections of 32 bits a pixel,
// which GDI draws into and reads from as the screen's own format.
#include <windows.h>

#include <algorithm>
#include <new>

#include "platform/forms/SystemHandles.h"
#include "platform/forms/WindowSystem.h"

namespace platform {

BitmapHandle NewBitmap() { return AsBitmapHandle(nullptr); }

void DeleteBitmap(BitmapHandle bitmap) {
  if (const HBITMAP handle = AsHbitmap(bitmap)) DeleteObject(handle);
}

BitmapHandle ResizeBitmap(BitmapHandle bitmap, int width, int height) {
  DeleteBitmap(bitmap);
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) return AsBitmapHandle(nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = -height;  // top row first
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!made) throw std::bad_alloc();
  return AsBitmapHandle(made);  // a new section's pixels are zero: black
}

BitmapPixels PixelsOf(BitmapHandle handle) {
  const HBITMAP bitmap = AsHbitmap(handle);
  DIBSECTION section{};
  if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != sizeof section) return {};
  return {static_cast<std::uint32_t*>(section.dsBm.bmBits), section.dsBm.bmWidth, section.dsBm.bmHeight};
}

}  // namespace platform
