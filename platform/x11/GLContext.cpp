/*
 * Backs the WGL context calls with GLX. A context is made only for a window whose pixel format has
 * a GLX configuration, so SetPixelFormat must come before wglCreateContext. A list in the shared X
 * state owns the contexts; an HGLRC is the address of one of them and is looked up there before
 * use, so a deleted or unknown handle is refused and not dereferenced.
 */
#include "platform/winapi/GLContext.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/linux/Window.h"
#include "platform/winapi/linux/GdiObjects.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {

struct GlxContext : platform::RenderingContext {
  GlxContext(Display* connection, GLXContext context) : display(connection), glx(context) {}
  ~GlxContext() override {
    // Released first when current on this thread, because GLX puts off destroying a context for as
    // long as it is current.
    if (glXGetCurrentContext() == glx) glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, glx);
  }
  Display* const display;
  const GLXContext glx;
};

void GlxContextDeleter::operator()(GlxContext* context) const { delete context; }

namespace {

auto& Contexts() { return X().contexts; }

GlxContext* LiveContext(HGLRC context) {
  for (const auto& live : Contexts())
    if (live.get() == context) return live.get();
  return nullptr;
}

// The window of a device context that has a real pixel format, or null.
const Window* GLWindow(HDC dc) {
  DeviceContext* context = LiveDC(dc);
  if (!context || !context->window) return nullptr;
  const Window* window = Own(context->window);
  if (!window->xid) return nullptr;
  // A window still at format 0 has no entry, and a scripted format has an entry without a config;
  // neither can carry GL.
  const PixelFormatEntry* entry = PixelFormatAt(window->pixelFormat);
  return entry && entry->config ? window : nullptr;
}

}  // namespace

HGLRC wglCreateContext(HDC dc) {
  const Window* window = GLWindow(dc);
  if (!window) return nullptr;
  // X errors can arrive after the call has returned, so a non-null context alone does not prove
  // that the server accepted it.
  XErrorTrap trap;
  GLXContext glx =
      glXCreateNewContext(XDisplay(), PixelFormatAt(window->pixelFormat)->config, GLX_RGBA_TYPE, nullptr, True);
  if (trap.SyncFailed() || !glx) return nullptr;
  Contexts().emplace_back(new GlxContext(XDisplay(), glx));
  return Contexts().back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  Display* display = XDisplay();
  if (!display) return 0;
  if (!context) return glXMakeContextCurrent(display, None, None, nullptr);
  const Window* window = GLWindow(dc);
  GlxContext* live = LiveContext(context);
  if (!window || !live) return 0;
  return glXMakeContextCurrent(display, window->xid, window->xid, live->glx);
}

BOOL wglDeleteContext(HGLRC context) {
  auto& contexts = Contexts();
  const auto found = std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c.get() == context; });
  if (found == contexts.end()) return 0;
  contexts.erase(found);
  return 1;
}

HGLRC wglGetCurrentContext() {
  const GLXContext current = glXGetCurrentContext();
  // With nothing current the GLX handle is null, which no entry holds, so the result is null.
  for (const auto& live : Contexts())
    if (live->glx == current) return live.get();
  return nullptr;
}

}  // namespace platform::x11
