// A form's X window: its creation with the window-manager hints, its
// recreation with another visual, and its teardown.
#include <X11/Xutil.h>

#include <algorithm>
#include <map>

#include "platform/Forms.h"
#include "platform/TopLevelWindow.h"
#include "platform/Window.h"
#include "platform/XConnection.h"

namespace platform {
namespace {

std::map<::Window, TForm*>& FormsByXid() {
  static std::map<::Window, TForm*> forms;
  return forms;
}

}  // namespace

TForm* FormOfXWindow(::Window xid) {
  const auto found = FormsByXid().find(xid);
  return found == FormsByXid().end() ? nullptr : found->second;
}

// Does nothing without a window, so it can be called repeatedly. The visual, the depth and the
// shown flag survive, which lets CreateWindowHandle build a like window later.
void Window::Destroy() {
  Display* display = XDisplay();
  if (!xid || !display) return;
  // Unregistered first, so events still queued for this id find no form.
  FormsByXid().erase(xid);
  XDestroyWindow(display, xid);
  XFreeColormap(display, colormap);
  XFlush(display);
  xid = 0;
  presented = {};
}

// Swaps the X window under an unchanged platform::Window: pointers to it stay valid while xid
// changes. The new visual is stored before the creation, which picks the default only when none is
// set.
void Window::Recreate(Visual* newVisual, int newDepth) {
  Destroy();
  visual = newVisual;
  depth = newDepth;
  form->CreateWindowHandle();
  if (Display* display = XDisplay(); shown && xid) XMapWindow(display, xid);
}

}  // namespace platform

using platform::XDisplay;

void TForm::CreateWindowHandle() {
  Display* display = XDisplay();
  if (!display) return;
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  if (!window_->visual) {
    window_->visual = DefaultVisual(display, screen);
    window_->depth = DefaultDepth(display, screen);
  }
  // A window whose visual differs from its parent's needs a colormap of that visual and an
  // explicit border pixel, or X rejects the creation with BadMatch.
  window_->colormap = XCreateColormap(display, root, window_->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = window_->colormap;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  // Dispatch depends on these: structure events carry the size and map notices, the others keys
  // and focus.
  attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask | FocusChangeMask;
  // X refuses a window of zero width or height, so an unset size becomes 1.
  window_->width = std::max(clientWidth_, 1);
  window_->height = std::max(clientHeight_, 1);
  window_->xid = XCreateWindow(display, root, left_, top_, static_cast<unsigned>(window_->width),
                               static_cast<unsigned>(window_->height), 0, window_->depth, InputOutput,
                               window_->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  // From here on FormOfXWindow can route this window's events to the form.
  platform::FormsByXid()[window_->xid] = this;
  platform::AcceptCloseCommand(display, window_->xid);
  platform::SetWindowOwner(display, window_->xid);
  platform::SetWindowType(display, window_->xid, platform::XAtoms().netWmWindowTypeNormal);
  XClassHint classHint{const_cast<char*>("texture-demo"), const_cast<char*>("TextureDemo")};
  XSetClassHint(display, window_->xid, &classHint);
  // Caption, size and border calls made before the window existed only stored their values; these
  // three calls now send them, and need xid to be set.
  SetCaption(caption_);
  ApplySizeHints();
  ApplyBorder();
}

void TForm::ApplySizeHints() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PSize;
  hints.x = left_;
  hints.y = top_;
  hints.width = clientWidth_;
  hints.height = clientHeight_;
  if (borderStyle_ != bsSizeable && !window_->fullScreen) {
    // A fixed size: the user can neither resize nor maximize the window.
    hints.flags |= PMinSize | PMaxSize;
    // Equal minimum and maximum pin the size. Full screen skips this, since the window manager
    // must then be free to enlarge the window.
    hints.min_width = hints.max_width = clientWidth_;
    hints.min_height = hints.max_height = clientHeight_;
  }
  XSetWMNormalHints(display, window_->xid, &hints);
}

namespace {
// _MOTIF_WM_HINTS: which of its fields are set, and the bits of each.
enum : long { kMotifFunctions = 1, kMotifDecorations = 2 };
// Bit 1 is left out in both sets: in Motif it means everything except the bits listed, which would
// invert the selection.
enum : long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
enum : long { kDecoBorder = 2, kDecoResize = 4, kDecoTitle = 8, kDecoMenu = 16, kDecoMinimize = 32, kDecoMaximize = 64 };
}  // namespace

void TForm::ApplyBorder() {
  Display* display = XDisplay();
  if (!window_->xid || !display) return;
  // A bsSingle window with the minimize and system menu icons gets functions 4 + 32 + 8 = 44 and
  // decorations 2 + 8 + 16 + 32 = 58.
  long functions = kFuncMove | kFuncClose;
  long decorations = 0;
  if (borderIcons_ & biMinimize) functions |= kFuncMinimize;
  if (borderStyle_ == bsSizeable && (borderIcons_ & biMaximize)) functions |= kFuncMaximize;
  // Full screen, the window manager sizes the window to the screen.
  if (borderStyle_ == bsSizeable || window_->fullScreen) functions |= kFuncResize;
  if (borderStyle_ != bsNone) {
    decorations = kDecoBorder | kDecoTitle;
    if (borderIcons_ & biSystemMenu) decorations |= kDecoMenu;
    if (borderIcons_ & biMinimize) decorations |= kDecoMinimize;
    // Follows the function bit, so a maximize button appears only where maximizing is allowed.
    if (functions & kFuncMaximize) decorations |= kDecoMaximize;
    if (borderStyle_ == bsSizeable) decorations |= kDecoResize;
  }
  // Xlib takes format 32 properties as an array of long, even where long has 64 bits, so the
  // element type must stay long.
  long hints[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
  const Atom motif = platform::XAtoms().motifWmHints;
  XChangeProperty(display, window_->xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}
