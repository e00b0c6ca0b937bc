/*
 * Turns a bitmap into an uncompressed header block and pixel block. One routine settles depth and
 * image size, and both the size query and the fetch run it, so the blocks fit only when both calls
 * get the same bitmap and colour count. The fetch borrows a device context and gives it back on
 * return.
 */
#include "capture/DIBitmap.h"

#include "platform/winapi/DIBConversion.h"
#include "platform/winapi/DibStride.h"
#include "platform/winapi/Gdi.h"
#include "platform/winapi/Session.h"

void BuildDIBHeader(HBITMAP bitmap, BITMAPINFOHEADER& header, std::int32_t colourCount) {
  BITMAP description{};
  GetObject(bitmap, sizeof description, &description);
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = description.bmWidth;
  header.biHeight = description.bmHeight;
  switch (colourCount) {
    case 0: header.biBitCount = static_cast<WORD>(description.bmPlanes * description.bmBitsPixel); break;
    case 2: header.biBitCount = 1; break;
    case 16: header.biBitCount = 4; break;
    case 256: header.biBitCount = 8; break;
    case 65536: header.biBitCount = 16; break;
    case 16777216: header.biBitCount = 24; break;
    default: break;  // the caller's bit count stays
  }
  header.biPlanes = 1;
  header.biXPelsPerMeter = 0;
  header.biYPelsPerMeter = 0;
  // A count of 0 leaves 0 here, which in a DIB header means the full table for the depth.
  header.biClrUsed = header.biBitCount <= 8 ? static_cast<DWORD>(colourCount) : 0;
  header.biClrImportant = 0;
  header.biCompression = BI_RGB;
  // Runs after the switch, so 65536 colours, set to 16 bits above, end as 24, as does a 32-bit
  // bitmap at its own depth.
  if (header.biBitCount == 16 || header.biBitCount == 32) header.biBitCount = 24;
  const DWORD stride = platform::DibStride(static_cast<std::uint32_t>(header.biWidth), header.biBitCount).value_or(0);
  header.biSizeImage = stride * static_cast<DWORD>(header.biHeight);
}

void GetDIBBufferSizes(HBITMAP bitmap, std::int32_t& infoHeaderSize, std::uint32_t& imageSize,
                       std::int32_t colourCount) {
  BITMAPINFOHEADER header{};
  BuildDIBHeader(bitmap, header, colourCount);
  // No colour table at 24 bits; at 8 bits the block takes 40 + 4 * 256 = 1064 bytes.
  infoHeaderSize =
      header.biBitCount == 24
          ? static_cast<std::int32_t>(sizeof(BITMAPINFOHEADER))
          : static_cast<std::int32_t>(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * (1u << header.biBitCount));
  imageSize = header.biSizeImage;
}

bool FetchDIB(HBITMAP bitmap, HPALETTE palette, void* bitmapInfo, void* bits, std::int32_t colourCount) {
  auto& header = *static_cast<BITMAPINFOHEADER*>(bitmapInfo);
  BuildDIBHeader(bitmap, header, colourCount);
  const HWND focus = GetFocus();
  const HDC dc = GetDC(focus);
  HPALETTE previous = nullptr;
  // The palette selected before and the device context go back on every path.
  struct Restore {
    HWND window;
    HDC dc;
    // A reference, because the palette is selected only after this object is built.
    HPALETTE& previous;
    ~Restore() {
      if (previous) SelectPalette(dc, previous, 0);
      ReleaseDC(window, dc);
    }
  } restore{focus, dc, previous};
  if (palette) {
    previous = SelectPalette(dc, palette, 0);
    RealizePalette(dc);
  }
  return GetDIBits(dc, bitmap, 0, static_cast<UINT>(header.biHeight), bits, static_cast<BITMAPINFO*>(bitmapInfo),
                   DIB_RGB_COLORS) != 0;
}
