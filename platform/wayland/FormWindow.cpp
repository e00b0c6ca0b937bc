// A form's Wayland window: a surface that has the top-level role while it is
// shown. Wayland lets no client place, raise or stack its windows, so those
// requests do nothing; the size is the client size the form asks for.
#include "platform/wayland/FormWindow.h"

#include <algorithm>

#include "platform/forms/SystemHandles.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/WindowSystemCalls.h"
#include "platform/wayland/State.h"

namespace platform::wayland {

TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS()

namespace {

// The GL picture covers the window and holds no transparency: the
// compositor need not draw what lies beneath.
void SetOpaque(Window& window) {
  wl_region* region = wl_compositor_create_region(W().compositor);
  wl_region_add(region, 0, 0, window.width, window.height);
  wl_surface_set_opaque_region(window.surface, region);
  wl_region_destroy(region);
}

// The window's black background as its picture until GL presents one, as
// an X window shows its background: a surface with no buffer is never
// mapped, so without it a form that draws nothing (its start-up failed)
// would have no frame, no keys and no close button.
void ShowBackground(Window& window) {
  window.background = std::make_unique<ShmBuffer>(window.width, window.height);
  if (!window.background->Buffer()) return;
  wl_surface_attach(window.surface, window.background->Buffer(), 0, 0);
  wl_surface_damage(window.surface, 0, 0, window.width, window.height);
  wl_surface_commit(window.surface);
  FlushRequests();
}

void ForgetSurface(Window& window) {
  State& state = W();
  std::erase(state.windows, &window);
  std::erase_if(state.targets, [&](const auto& target) { return target.first == window.surface; });
  if (state.keyboardFocus == window.surface) state.keyboardFocus = nullptr;
  if (state.pointerFocus == window.surface) state.pointerFocus = nullptr;
  ReleaseEglWindow(window);
  wl_surface_destroy(window.surface);
  window.surface = nullptr;
}

}  // namespace

void Window::Show() {
  if (!surface || toplevel) return;
  toplevel = std::make_unique<Toplevel>(
      surface,
      Toplevel::Settings{
          .title = title, .width = width, .height = height, .fixed = fixed, .minimize = minimize, .close = [this] {
            // The close command, which waits while a box is up.
            if (W().boxes == 0) owner->CloseCommand();
          }});
  ShowBackground(*this);
}

void Window::Hide() { toplevel.reset(); }

void Window::Destroy() {
  if (!surface) return;
  toplevel.reset();
  ForgetSurface(*this);
  presented = {};
}

void Window::Key(xkb_keysym_t sym, KeyModifiers modifiers) {
  if (W().boxes > 0) return;
  if (const WORD key = VirtualKey(sym)) owner->KeyDown(key, modifiers);
}

WindowPtr NewWindow() { return WindowPtr(new Window); }

bool HasSystemWindow(const Window& window) { return window.surface != nullptr; }

void CreateFormWindow(Window& window, int, int) {
  State& state = W();
  if (!state.display) return;
  window.width = std::max(window.clientWidth, 1);
  window.height = std::max(window.clientHeight, 1);
  window.surface = wl_compositor_create_surface(state.compositor);
  SetOpaque(window);
  state.targets.emplace_back(window.surface, &window);
  state.windows.push_back(&window);
}

void DestroySystemWindow(Window& window) { window.Destroy(); }

void SetSizeHints(Window& window, int, int, bool fixed) { window.fixed = fixed; }

void SetFrame(Window& window, const WindowFrame& frame) { window.minimize = frame.minimize; }

void SetTitle(Window& window, const std::string& title) {
  window.title = title;
  if (window.toplevel) window.toplevel->SetTitle(title);
  FlushRequests();
}

void ResizeToClient(Window& window) {
  if (!window.surface) return;
  window.width = std::max(window.clientWidth, 1);
  window.height = std::max(window.clientHeight, 1);
  SetOpaque(window);
  if (window.eglWindow) wl_egl_window_resize(window.eglWindow, window.width, window.height, 0, 0);
}

void MoveTo(Window&, int, int) {}

void MoveResizeToClient(Window& window, int, int) { ResizeToClient(window); }

bool FullScreenAvailable() { return Display() != nullptr; }

void RequestFullScreen(Window& window, bool on) {
  if (window.toplevel) window.toplevel->SetFullScreen(on);
}

void Minimize(Window& window) {
  if (window.toplevel) window.toplevel->SetMinimized();
}

void FillScreen(Window&) {}

void Map(Window& window) { window.Show(); }

void MapRaised(Window& window) { window.Show(); }

void Unmap(Window& window) { window.Hide(); }

void Raise(Window&) {}

// Wayland of this age has no protocol for a window's icon: compositors take
// it from the desktop entry that the app id names.
void SetWindowIcon(std::vector<unsigned long>) {}

bool ReadWindowPicture(Window& window, int x, int y, int width, int height, std::uint32_t* out, int stride) {
  if (!window.surface && window.owner) window.owner->MakeWindow();
  // A client cannot read the screen: the kept frame is the picture.
  return window.presented.Read(window.Sizes(), x, y, width, height, out, stride);
}

bool TakeWindowPicture(Window& window, BitmapHandle bitmap) {
  Bitmap* target = LiveBitmap(AsHbitmap(bitmap));
  return window.surface && target && window.presented.Share(window.Sizes(), *target);
}

}  // namespace platform::wayland
