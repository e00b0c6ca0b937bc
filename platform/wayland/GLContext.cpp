// Pixel formats, GL contexts and swaps through EGL on the windows'
// surfaces (wayland-egl). A format is an EGL configuration that draws
// OpenGL into windows, described as the X11 system describes GLX's.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <climits>

#include "platform/linux/PixelFormatMatch.h"
#include "platform/linux/WindowSystemCalls.h"
#include "platform/wayland/FormWindow.h"
#include "platform/wayland/State.h"
#include "platform/winapi/linux/GdiObjects.h"

namespace platform::wayland {

TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS()

struct EglContext : platform::RenderingContext {
  EglContext(EGLDisplay display, EGLContext made) : egl(display), context(made) {}
  ~EglContext() override {
    if (eglGetCurrentContext() == context) eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl, context);
  }
  const EGLDisplay egl;
  const EGLContext context;
};

void EglContextDeleter::operator()(EglContext* context) const { delete context; }

namespace {

// EGL on the connection, initialised on first use, for desktop OpenGL.
EGLDisplay Egl() {
  State& state = W();
  if (!state.eglTried && state.display) {
    state.eglTried = true;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, state.display, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_API))
      state.egl = display;
  }
  return state.egl;
}

BYTE Attribute(EGLDisplay egl, EGLConfig config, EGLint name) {
  EGLint value = 0;
  eglGetConfigAttrib(egl, config, name, &value);
  return static_cast<BYTE>(std::clamp(value, 0, 255));
}

PIXELFORMATDESCRIPTOR Describe(EGLDisplay egl, EGLConfig config) {
  PIXELFORMATDESCRIPTOR d{};
  d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  d.nVersion = 1;
  // Window surfaces always have a back buffer.
  d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  d.iPixelType = PFD_TYPE_RGBA;
  d.cRedBits = Attribute(egl, config, EGL_RED_SIZE);
  d.cGreenBits = Attribute(egl, config, EGL_GREEN_SIZE);
  d.cBlueBits = Attribute(egl, config, EGL_BLUE_SIZE);
  d.cAlphaBits = Attribute(egl, config, EGL_ALPHA_SIZE);
  // Blue in the low bits, as the compositors' ARGB and RGB565 formats have it.
  d.cGreenShift = d.cBlueBits;
  d.cRedShift = static_cast<BYTE>(d.cBlueBits + d.cGreenBits);
  if (d.cAlphaBits) d.cAlphaShift = static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits);
  d.cColorBits = static_cast<BYTE>(d.cRedBits + d.cGreenBits + d.cBlueBits);
  d.cDepthBits = Attribute(egl, config, EGL_DEPTH_SIZE);
  d.cStencilBits = Attribute(egl, config, EGL_STENCIL_SIZE);
  d.iLayerType = PFD_MAIN_PLANE;
  return d;
}

std::vector<PixelFormatEntry> DescribeFormats(EGLDisplay egl) {
  std::vector<PixelFormatEntry> formats;
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_COLOR_BUFFER_TYPE,
                           EGL_RGB_BUFFER,   EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(egl, wanted, nullptr, 0, &count) || count <= 0) return formats;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  eglChooseConfig(egl, wanted, configs.data(), count, &count);
  configs.resize(static_cast<std::size_t>(count));
  for (EGLConfig config : configs) {
    const PIXELFORMATDESCRIPTOR descriptor = Describe(egl, config);
    // The compositors' surfaces show 8 bits a channel, as an X screen of
    // depth 24 does: the formats are those, so that a program gets the same
    // format (and the same pixels) as on such a screen.
    if (descriptor.cRedBits == 8 && descriptor.cGreenBits == 8 && descriptor.cBlueBits == 8)
      formats.push_back({descriptor, config});
  }
  return formats;
}

const std::vector<PixelFormatEntry>& Formats() {
  State& state = W();
  if (!state.scriptedFormats.empty()) return state.scriptedFormats;
  if (!state.realFormats) {
    EGLDisplay egl = Egl();
    state.realFormats = egl == EGL_NO_DISPLAY ? std::vector<PixelFormatEntry>{} : DescribeFormats(egl);
  }
  return *state.realFormats;
}

const PixelFormatEntry* PixelFormatAt(int format) {
  const auto& formats = Formats();
  if (format < 1 || format > static_cast<int>(formats.size())) return nullptr;
  return &formats[static_cast<std::size_t>(format - 1)];
}

Window* WindowOf(HDC dc) {
  DeviceContext* context = LiveDC(dc);
  return context && context->window ? Own(context->window) : nullptr;
}

// The window of a device context that has a real pixel format, with its EGL
// surface made; or null.
Window* GLWindow(HDC dc) {
  Window* window = WindowOf(dc);
  const PixelFormatEntry* entry = window ? PixelFormatAt(window->pixelFormat) : nullptr;
  if (!window || !window->surface || !entry || !entry->config) return nullptr;
  if (window->eglSurface == EGL_NO_SURFACE) {
    window->eglWindow = wl_egl_window_create(window->surface, window->width, window->height);
    window->eglSurface = eglCreatePlatformWindowSurface(Egl(), entry->config, window->eglWindow, nullptr);
    if (window->eglSurface == EGL_NO_SURFACE) ReleaseEglWindow(*window);
  }
  return window->eglSurface != EGL_NO_SURFACE ? window : nullptr;
}

EglContext* LiveContext(HGLRC context) {
  for (const auto& live : W().contexts)
    if (live.get() == context) return live.get();
  return nullptr;
}

}  // namespace

void ReleaseEglWindow(Window& window) {
  if (window.eglSurface != EGL_NO_SURFACE) {
    if (eglGetCurrentSurface(EGL_DRAW) == window.eglSurface)
      eglMakeCurrent(W().egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(W().egl, window.eglSurface);
    window.eglSurface = EGL_NO_SURFACE;
  }
  if (window.eglWindow) wl_egl_window_destroy(window.eglWindow);
  window.eglWindow = nullptr;
}

void UseScriptedPixelFormats(std::vector<PIXELFORMATDESCRIPTOR> formats) {
  std::vector<PixelFormatEntry>& scripted = W().scriptedFormats;
  scripted.clear();
  for (const auto& descriptor : formats) scripted.push_back({descriptor, nullptr});
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  if (!LiveDC(dc) || !request) return 0;
  return BestFormat(PixelFormatAt,
                    [&](const PixelFormatEntry& entry) { return platform::Mismatch(*request, entry.descriptor); });
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  Window* window = WindowOf(dc);
  if (!window || !PixelFormatAt(format)) return 0;
  if (window->pixelFormat != 0) return window->pixelFormat == format;
  window->pixelFormat = format;
  return 1;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* description) {
  return LiveDC(dc) ? DescribeFormat(PixelFormatAt, format, size, description) : 0;
}

HGLRC wglCreateContext(HDC dc) {
  const Window* window = GLWindow(dc);
  if (!window) return nullptr;
  EGLContext context = eglCreateContext(Egl(), PixelFormatAt(window->pixelFormat)->config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) return nullptr;
  W().contexts.emplace_back(new EglContext(Egl(), context));
  return W().contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  EGLDisplay egl = Egl();
  if (egl == EGL_NO_DISPLAY) return 0;
  if (!context) return eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  const Window* window = GLWindow(dc);
  EglContext* live = LiveContext(context);
  if (!window || !live || !eglMakeCurrent(egl, window->eglSurface, window->eglSurface, live->context)) return 0;
  // The program's timer paces the frames: a swap does not wait for the compositor.
  eglSwapInterval(egl, 0);
  return 1;
}

BOOL wglDeleteContext(HGLRC context) {
  auto& contexts = W().contexts;
  const auto found = std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c.get() == context; });
  if (found == contexts.end()) return 0;
  contexts.erase(found);
  return 1;
}

HGLRC wglGetCurrentContext() {
  const EGLContext current = eglGetCurrentContext();
  for (const auto& live : W().contexts)
    if (live->context == current) return live.get();
  return nullptr;
}

BOOL SwapBuffers(HDC dc) {
  Window* window = WindowOf(dc);
  const PixelFormatEntry* entry = window ? PixelFormatAt(window->pixelFormat) : nullptr;
  if (!window || window->eglSurface == EGL_NO_SURFACE || !entry || !entry->config) return 0;
  // No client sees what the compositor shows: every frame is kept.
  if (window->presented.Wanted(window->Sizes(), false) && eglGetCurrentSurface(EGL_DRAW) == window->eglSurface)
    window->presented.Keep(window->Sizes());
  else
    window->presented.Forget();
  // A surface without its role (hidden) may not take buffers.
  if (window->toplevel) eglSwapBuffers(W().egl, window->eglSurface);
  return 1;
}

}  // namespace platform::wayland
