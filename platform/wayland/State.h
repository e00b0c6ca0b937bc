// Everything the Wayland layer keeps between calls, in one structure: the
// connection and its globals, the seat's keyboard and pointer, the forms'
// windows and the boxes up, EGL's display and formats, and the loop's hooks.
// No other file of this folder keeps mutable state of its own.
#pragma once

#include <EGL/egl.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Window.h"
#include "platform/winapi/DisplaySettings.h"
#include "platform/winapi/Types.h"

struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct libdecor;

namespace platform::wayland {

struct Window;
struct EglContext;
struct EglContextDeleter {
  void operator()(EglContext* context) const;
};
struct BoxCalls;
struct BoxCallsDeleter {
  void operator()(BoxCalls* calls) const;
};

// A pixel format: its description and the EGL configuration behind it (none
// for a scripted format).
struct PixelFormatEntry {
  PIXELFORMATDESCRIPTOR descriptor{};
  EGLConfig config = nullptr;
};

// A surface that takes input of its own: a form's window or a box.
struct InputTarget {
  virtual void Key(xkb_keysym_t sym, KeyModifiers modifiers) = 0;
  virtual void Click(double x, double y) = 0;

 protected:
  ~InputTarget() = default;
};

struct State {
  // The connection (Connection.cpp): made by Connect, never closed.
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wl_output* output = nullptr;
  int outputWidth = 0, outputHeight = 0, outputRefresh = 0;  // its current mode (refresh in mHz)
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  std::function<void()> connectionLost;
  bool lost = false;
  // Client-side decorations where the compositor draws none (Toplevel.cpp).
  libdecor* decorator = nullptr;
  bool decoratorTried = false;

  // Input: the surfaces that take it, the ones the keyboard and the pointer
  // are on, and where the pointer is.
  std::vector<std::pair<wl_surface*, InputTarget*>> targets;
  wl_surface* keyboardFocus = nullptr;
  wl_surface* pointerFocus = nullptr;
  double pointerX = 0, pointerY = 0;

  // The forms' windows (FormWindow.cpp), the boxes up now and the loop that
  // runs while one is (MessageBox.cpp).
  std::vector<Window*> windows;
  int boxes = 0;
  std::function<void(const std::function<bool()>&)> modalLoop;
  // Pango and Cairo, bound when the first box is drawn (BoxLibraries.cpp).
  std::unique_ptr<BoxCalls, BoxCallsDeleter> boxCalls;
  bool boxCallsTried = false;

  // EGL (GLContext.cpp): its display, made on first use, the formats, every
  // live context, and the formats tests put in place of the real ones.
  EGLDisplay egl = EGL_NO_DISPLAY;
  bool eglTried = false;
  std::optional<std::vector<PixelFormatEntry>> realFormats;
  std::vector<PixelFormatEntry> scriptedFormats;
  std::vector<std::unique_ptr<EglContext, EglContextDeleter>> contexts;
  // Display modes (DisplaySettings.cpp).
  std::unique_ptr<DisplaySettings> displayModes;
};

// The layer's state, which lives as long as the process.
State& W();

// The connection while there is one, else null.
wl_display* Display();
// Sends the requests made so far; a broken connection ends the process
// (after the connection-lost handler) with status 1.
void FlushRequests();
// Waits until the compositor has answered every request made so far,
// dispatching what comes meanwhile.
void RoundTrip();
// The target of a surface, or null.
InputTarget* TargetOf(wl_surface* surface);

}  // namespace platform::wayland
