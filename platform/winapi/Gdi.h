// Device contexts and drawing objects (palettes; bitmaps come with capture).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/winapi/Types.h"

// Device context of a window, or of the whole screen for a null window.
HDC GetDC(HWND window);
// Gives a device context back; returns 1 when it was one of the window's.
int ReleaseDC(HWND window, HDC dc);

HPALETTE CreatePalette(const LOGPALETTE* palette);
// Selects a palette into a device context; returns the one selected before.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the selected palette's entries; returns how many were mapped.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// Deletes a drawing object; stock objects stay.
BOOL DeleteObject(HGDIOBJ object);
// OBJ_PAL, OBJ_BITMAP, or 0 for a handle that names no live object.
DWORD GetObjectType(HGDIOBJ object);
// Describes a drawing object; for a bitmap fills a BITMAP. Returns the bytes
// written, 0 for a handle that names no live object.
int GetObject(HGDIOBJ object, int size, void* buffer);
HGDIOBJ GetStockObject(int which);
// The object of the given type selected into the device context.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

namespace platform {
// How often a palette has been realised in a device context.
int RealizeCount(HPALETTE palette);
// How many device contexts were given back with another palette selected
// than the one they came with: whoever selects a palette selects the earlier
// one back.
int PalettesLeftSelected();
}  // namespace platform

#endif  // _WIN32
