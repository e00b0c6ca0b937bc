// Rendering contexts on a device context's pixel format.
// On Windows the system's own; elsewhere implemented in platform/x11/GLContext.cpp.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/winapi/Types.h"

HGLRC wglCreateContext(HDC dc);
// Makes the context current on the calling thread; a null context releases it.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
// Deletes the context; when it was current, no context is current afterwards.
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();

#endif  // _WIN32
