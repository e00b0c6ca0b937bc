#include "platform/winapi/GLContext.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/winapi/linux/GdiObjects.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform {

struct RenderingContext {
  RenderingContext(Display* connection, GLXContext context) : display(connection), glx(context) {}
  ~RenderingContext() {
    if (glXGetCurrentContext() == glx) glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, glx);
  }
  RenderingContext(const RenderingContext&) = delete;
  RenderingContext& operator=(const RenderingContext&) = delete;
  Display* const display;
  const GLXContext glx;
};

void RenderingContextDeleter::operator()(RenderingContext* context) const { delete context; }

namespace {

auto& Contexts() { return X().contexts; }

RenderingContext* LiveContext(HGLRC context) {
  for (const auto& live : Contexts())
    if (live.get() == context) return live.get();
  return nullptr;
}

// The window of a device context that has a real pixel format, or null.
const Window* GLWindow(HDC dc) {
  DeviceContext* context = LiveDC(dc);
  if (!context || !context->window || !context->window->xid) return nullptr;
  const PixelFormatEntry* entry = PixelFormatAt(context->window->pixelFormat);
  return entry && entry->config ? context->window : nullptr;
}

}  // namespace
}  // namespace platform

HGLRC wglCreateContext(HDC dc) {
  const platform::Window* window = platform::GLWindow(dc);
  if (!window) return nullptr;
  platform::XErrorTrap trap;
  GLXContext glx = glXCreateNewContext(platform::XDisplay(), platform::PixelFormatAt(window->pixelFormat)->config,
                                       GLX_RGBA_TYPE, nullptr, True);
  if (trap.SyncFailed() || !glx) return nullptr;
  platform::Contexts().emplace_back(new platform::RenderingContext(platform::XDisplay(), glx));
  return platform::Contexts().back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  Display* display = platform::XDisplay();
  if (!display) return 0;
  if (!context) return glXMakeContextCurrent(display, None, None, nullptr);
  const platform::Window* window = platform::GLWindow(dc);
  platform::RenderingContext* live = platform::LiveContext(context);
  if (!window || !live) return 0;
  return glXMakeContextCurrent(display, window->xid, window->xid, live->glx);
}

BOOL wglDeleteContext(HGLRC context) {
  auto& contexts = platform::Contexts();
  const auto found = std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c.get() == context; });
  if (found == contexts.end()) return 0;
  contexts.erase(found);
  return 1;
}

HGLRC wglGetCurrentContext() {
  const GLXContext current = glXGetCurrentContext();
  for (const auto& live : platform::Contexts())
    if (live->glx == current) return live.get();
  return nullptr;
}
