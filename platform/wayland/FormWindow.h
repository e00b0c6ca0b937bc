// What stands behind a window handle on Wayland: the surface, its
// top-level role while shown, its EGL window, and the frame it last
// presented.
#pragma once

#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <memory>
#include <string>

#include "platform/linux/PresentedFrame.h"
#include "platform/linux/Window.h"
#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/State.h"
#include "platform/wayland/Toplevel.h"

namespace platform::wayland {

struct Window : platform::Window, InputTarget {
  ~Window() override { Destroy(); }

  wl_surface* surface = nullptr;
  std::unique_ptr<Toplevel> toplevel;     // while shown
  std::unique_ptr<ShmBuffer> background;  // shown until GL presents a frame
  wl_egl_window* eglWindow = nullptr;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  int width = 0, height = 0;  // of the surface's buffers
  std::string title;
  bool fixed = false;
  bool minimize = true;
  int pixelFormat = 0;  // 0 until SetPixelFormat
  PresentedFrame presented;

  FrameSizes Sizes() const { return {clientWidth, clientHeight, width, height}; }
  // Gives the surface its top-level role and its background, or takes the
  // role away.
  void Show();
  void Hide();
  void Destroy();

  void Key(xkb_keysym_t sym, KeyModifiers modifiers) override;
  void Click(double, double) override {}
};

// Destroys the window's EGL surface and EGL window, if it has them (GLContext.cpp).
void ReleaseEglWindow(Window& window);

inline Window& Own(platform::Window& window) { return static_cast<Window&>(window); }
inline Window* Own(HWND window) { return static_cast<Window*>(window); }

}  // namespace platform::wayland
