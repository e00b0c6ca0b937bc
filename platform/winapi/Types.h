// Handle, record and constant declarations of the window-system services the
// program calls by their familiar names: the system's on Windows, declared
// here for the Linux stand-in.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using BOOL = int;
using HRESULT = std::int32_t;

namespace platform {
// Distinct incomplete types let the compiler reject a window passed as a device context. Palettes
// and bitmaps share GdiObject, so those two handles are told apart only at run time, by the
// object's type.
struct Window;
struct DeviceContext;
struct GdiObject;
struct RenderingContext;
}  // namespace platform

using HWND = platform::Window*;
using HDC = platform::DeviceContext*;
using HGDIOBJ = platform::GdiObject*;
using HPALETTE = platform::GdiObject*;
using HBITMAP = platform::GdiObject*;
using HGLRC = platform::RenderingContext*;

constexpr int DEFAULT_PALETTE = 15;
// Object types must not be 0, which GetObjectType returns for no object and LiveObject takes as
// either type.
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_BITMAP = 7;

#pragma pack(push, 1)
// Packed without padding: 8 bytes up to dwFlags, 20 single bytes and three DWORDs make 40.
struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// Blue comes first, the reverse of PALETTEENTRY, so converting between the two must swap red and
// blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first of a longer colour table. With 256 colours the record takes 40 + 256 * 4 = 1064
  // bytes, far more than sizeof(BITMAPINFO).
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // The first of palNumEntries entries; 256 of them need 4 + 256 * 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
// Stops the build when a changed member or packing alters these layouts.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Description of a bitmap, as GetObject gives it.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // GetObject leaves this null. The struct lies outside the packed region, so its size depends on
  // the pointer's alignment; pass sizeof(BITMAP) rather than a fixed number.
  void* bmBits;
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// Flags are single bits to be combined in dwFlags: double buffer, window and OpenGL together give
// 0x25.
constexpr DWORD PFD_DOUBLEBUFFER = 0x1;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x4;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x20;
constexpr DWORD PFD_NEED_PALETTE = 0x80;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// Display-settings record: the members the program uses, plus the refresh rate.
struct DEVMODEA {
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFrequency;
};

// Bits of dmFields; depth, width and height together give 0x1C0000.
constexpr DWORD DM_BITSPERPEL = 0x40000;
constexpr DWORD DM_PELSWIDTH = 0x80000;
constexpr DWORD DM_PELSHEIGHT = 0x100000;
constexpr DWORD CDS_FULLSCREEN = 4;
// Success is zero and the failures are negative, so a result must be compared, not tested for
// truth.
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;

// Message box styles and results.
constexpr UINT MB_OK = 0x0;
// MB_OK is 0, so combining the two leaves 0x10, and MB_OK cannot be tested as a bit.
constexpr UINT MB_ICONERROR = 0x10;
constexpr int IDOK = 1;

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
constexpr WORD VK_BACK = 8;
constexpr WORD VK_TAB = 9;
constexpr WORD VK_RETURN = 13;
constexpr WORD VK_SHIFT = 16;
constexpr WORD VK_CONTROL = 17;
constexpr WORD VK_MENU = 18;  // Alt
constexpr WORD VK_ESCAPE = 27;
constexpr WORD VK_SPACE = 32;
constexpr WORD VK_LEFT = 37;
constexpr WORD VK_UP = 38;
constexpr WORD VK_RIGHT = 39;
constexpr WORD VK_DOWN = 40;
constexpr WORD VK_DELETE = 46;
// The other function keys follow in order, so F2 is 113.
constexpr WORD VK_F1 = 112;

#endif  // _WIN32
