// A form's X window: creation with the window-manager hints, the requests
// that show the form's properties on it, recreation and teardown. Each does
// nothing while the window has no X window or there is no display.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/forms/SystemHandles.h"
#include "platform/x11/TopLevelWindow.h"
#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XState.h"

namespace platform::x11 {
namespace {

// The display, while the window has an X window on it.
Display* DisplayOf(const Window& window) { return window.xid ? XDisplay() : nullptr; }

// X rejects a window of zero width or height, so an empty client area still asks for one pixel.
unsigned ClientWidth(const Window& window) { return static_cast<unsigned>(std::max(window.clientWidth, 1)); }
unsigned ClientHeight(const Window& window) { return static_cast<unsigned>(std::max(window.clientHeight, 1)); }

// _MOTIF_WM_HINTS: which of its fields are set, and the bits of each.
enum : long { kMotifFunctions = 1, kMotifDecorations = 2 };
// Bit 1 is left out of both sets: in Motif it means "all", and turns the other bits into
// exceptions.
enum : long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
enum : long {
  kDecoBorder = 2,
  kDecoResize = 4,
  kDecoTitle = 8,
  kDecoMenu = 16,
  kDecoMinimize = 32,
  kDecoMaximize = 64
};

// Xlib takes format-32 property data as an array of longs, even where a long has 64 bits, which is
// why the icon is held as unsigned long.
void ShowIcon(Display* display, ::Window xid) {
  const std::vector<unsigned long>& icon = X().icon;
  if (icon.empty()) return;
  XChangeProperty(display, xid, XAtoms().netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

}  // namespace

// Kept for windows made later, which get it in CreateFormWindow, and put at once on those that
// exist. An empty icon leaves the existing windows' property as it was.
void SetWindowIcon(std::vector<unsigned long> icon) {
  X().icon = std::move(icon);
  Display* display = XDisplay();
  if (!display) return;
  for (const auto& [xid, window] : X().windows) ShowIcon(display, xid);
}

WindowPtr NewWindow() { return WindowPtr(new Window); }
bool HasSystemWindow(const Window& window) { return window.xid != 0; }
void DestroySystemWindow(Window& window) { window.Destroy(); }

// The window leaves the registry first, so events still queued for it find no window. Clearing xid
// makes a second call do nothing, and the other requests here that check it. The visual, depth and
// `shown` are kept, and Recreate relies on the last.
void Window::Destroy() {
  Display* display = XDisplay();
  if (!xid || !display) return;
  ForgetWindow(xid);
  XDestroyWindow(display, xid);
  XFreeColormap(display, colormap);
  XFlush(display);
  xid = 0;
  unobscured = withinScreen = false;
  presented = {};
}

void Window::Recreate(Visual* newVisual, int newDepth) {
  Destroy();
  // Must be stored before the owner makes the window: CreateFormWindow falls back to the default
  // visual only where none is set.
  visual = newVisual;
  depth = newDepth;
  owner->MakeWindow();
  // The new X window starts unmapped, so a form that was showing is mapped again, provided its
  // window was made.
  if (Display* display = XDisplay(); shown && xid) XMapWindow(display, xid);
}

void CreateFormWindow(Window& window, int left, int top) {
  Display* display = XDisplay();
  if (!display) return;
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  if (!window.visual) {
    window.visual = DefaultVisual(display, screen);
    window.depth = DefaultDepth(display, screen);
  }
  // A window whose visual differs from its parent's needs a colormap of that visual and a border
  // pixel of its own; the inherited ones would make XCreateWindow fail with BadMatch.
  window.colormap = XCreateColormap(display, root, window.visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = window.colormap;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  // The event loop depends on these: StructureNotifyMask brings the size, map and unmap events
  // that keep width, height and withinScreen current, and VisibilityChangeMask those that set
  // `unobscured`.
  attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask | FocusChangeMask | VisibilityChangeMask;
  // The size asked for stands in until the first ConfigureNotify reports the real one.
  window.width = static_cast<int>(ClientWidth(window));
  window.height = static_cast<int>(ClientHeight(window));
  window.xid =
      XCreateWindow(display, root, left, top, ClientWidth(window), ClientHeight(window), 0, window.depth, InputOutput,
                    window.visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  // Comes after xid is set, as the windows are kept by that number.
  RegisterWindow(window);
  AcceptCloseCommand(display, window.xid);
  SetWindowOwner(display, window.xid);
  SetWindowType(display, window.xid, XAtoms().netWmWindowTypeNormal);
  XClassHint classHint{const_cast<char*>("texture-demo"), const_cast<char*>("TextureDemo")};
  XSetClassHint(display, window.xid, &classHint);
  ShowIcon(display, window.xid);
}

void SetSizeHints(Window& window, int left, int top, bool fixed) {
  Display* display = DisplayOf(window);
  if (!display) return;
  XSizeHints hints{};
  // USPosition marks the position as the user's choice, which window managers tend to respect more
  // than a program's.
  hints.flags = USPosition | PPosition | PSize;
  hints.x = left;
  hints.y = top;
  hints.width = window.clientWidth;
  hints.height = window.clientHeight;
  // Equal minimum and maximum sizes are how a window manager learns that a window cannot be
  // resized: a fixed 640x480 form gives 640x480 for both.
  if (fixed) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = window.clientWidth;
    hints.min_height = hints.max_height = window.clientHeight;
  }
  XSetWMNormalHints(display, window.xid, &hints);
}

void SetFrame(Window& window, const WindowFrame& frame) {
  Display* display = DisplayOf(window);
  if (!display) return;
  // Functions are what the window manager lets the user do, decorations what it draws; the
  // functions are filled in even for an undecorated frame. A decorated frame with a system menu
  // and minimize alone gives functions 4 + 32 + 8 = 44 and decorations 2 + 8 + 16 + 32 = 58.
  long functions = kFuncMove | kFuncClose;
  long decorations = 0;
  if (frame.minimize) functions |= kFuncMinimize;
  if (frame.maximize) functions |= kFuncMaximize;
  if (frame.resize) functions |= kFuncResize;
  if (frame.decorated) {
    decorations = kDecoBorder | kDecoTitle;
    if (frame.systemMenu) decorations |= kDecoMenu;
    if (frame.minimize) decorations |= kDecoMinimize;
    if (frame.maximize) decorations |= kDecoMaximize;
    if (frame.resizeHandles) decorations |= kDecoResize;
  }
  // The property has five fields; the first says which of the others count, here 1 + 2 = 3, so the
  // two trailing zeros are ignored.
  long hints[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
  const Atom motif = XAtoms().motifWmHints;
  XChangeProperty(display, window.xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

void SetTitle(Window& window, const std::string& title) {
  Display* display = DisplayOf(window);
  if (!display) return;
  SetWindowTitle(display, window.xid, title);
  // Sends the title now rather than whenever the queue is next flushed.
  XFlush(display);
}

// Leaves window.width and window.height alone; they follow when ConfigureNotify reports the size
// actually given.
void ResizeToClient(Window& window) {
  if (Display* display = DisplayOf(window))
    XResizeWindow(display, window.xid, ClientWidth(window), ClientHeight(window));
}

void MoveTo(Window& window, int left, int top) {
  if (Display* display = DisplayOf(window)) XMoveWindow(display, window.xid, left, top);
}

void MoveResizeToClient(Window& window, int left, int top) {
  if (Display* display = DisplayOf(window))
    XMoveResizeWindow(display, window.xid, left, top, ClientWidth(window), ClientHeight(window));
}

// Full screen is asked of the window manager, so without one there is nobody to grant it.
bool FullScreenAvailable() {
  Display* display = XDisplay();
  return display && WindowManagerRunning(display);
}

void RequestFullScreen(Window& window, bool on) {
  if (Display* display = XDisplay()) AskFullScreen(display, window.xid, on);
}

void Minimize(Window& window) {
  if (Display* display = DisplayOf(window)) XIconifyWindow(display, window.xid, DefaultScreen(display));
}

// Covers the screen by plain size and position, without the window manager's full-screen state.
// clientWidth and clientHeight are untouched, so MoveResizeToClient can bring the form back to its
// own size.
void FillScreen(Window& window) {
  Display* display = DisplayOf(window);
  if (!display) return;
  const int screen = DefaultScreen(display);
  XMoveResizeWindow(display, window.xid, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                    static_cast<unsigned>(DisplayHeight(display, screen)));
}

void Map(Window& window) {
  if (Display* display = DisplayOf(window)) XMapWindow(display, window.xid);
}

void MapRaised(Window& window) {
  if (Display* display = DisplayOf(window)) XMapRaised(display, window.xid);
}

void Unmap(Window& window) {
  if (Display* display = DisplayOf(window)) XUnmapWindow(display, window.xid);
}

void Raise(Window& window) {
  Display* display = DisplayOf(window);
  if (!display) return;
  XRaiseWindow(display, window.xid);
  // X refuses the input focus to a window that is not viewable, so a hidden form is only raised.
  if (window.shown) TakeInputFocus(display, window.xid);
}

// Requests such as Map and MoveTo are only queued by Xlib; this sends them without waiting for the
// server to carry them out.
void Flush() {
  if (Display* display = XDisplay()) XFlush(display);
}

}  // namespace platform::x11
