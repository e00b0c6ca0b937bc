// Pixel formats of a device context, numbered from 1, and buffer swapping.
// On Windows the system's own; elsewhere implemented in platform/x11/PixelFormat.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include <vector>

#include "platform/winapi/Types.h"

// The best-matching format for the request, or 0 when none fits.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
// Gives a window its pixel format; a window takes one format, once.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);
// Fills the description of a format; returns the number of formats.
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* description);
// Presents the back buffer of the device context's window.
BOOL SwapBuffers(HDC dc);

namespace platform {
// Replaces the display's formats by a scripted list (for tests); an empty
// list brings back the real ones.
void UseScriptedPixelFormats(std::vector<PIXELFORMATDESCRIPTOR> formats);
}  // namespace platform

#endif  // _WIN32
