// Device-independent rows from a bitmap, as GetDIBits gives them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/winapi/Types.h"

// Converts rows of a bitmap into device-independent rows (bottom row first
// for a positive height, padded to 4 bytes; 24 bits as B, G, R; at 1, 4 and
// 8 bits the nearest colours of the device context's palette, whose entries
// fill the colour table). Returns the number of rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

#endif  // _WIN32
