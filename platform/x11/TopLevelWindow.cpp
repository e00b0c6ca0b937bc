/*
 * Sets the properties and sends the requests by which a top-level window deals with the window
 * manager, and answers questions about the manager and the screen. The functions keep no state of
 * their own: each works on the display and window it is given, with atoms from the shared table.
 * Those that read from a window which may be gone do so under an error trap and report failure as
 * 0 or false.
 */
#include "platform/x11/TopLevelWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/x11/XConnection.h"

namespace platform::x11 {

// WM_NAME ends at the first NUL in the title, while _NET_WM_NAME takes all its bytes.
void SetWindowTitle(Display* display, ::Window window, const std::string& title) {
  XStoreName(display, window, title.c_str());
  XChangeProperty(display, window, XAtoms().netWmName, XAtoms().utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void AcceptCloseCommand(Display* display, ::Window window) {
  // This replaces the window's whole protocol list, so a further protocol must be added to the
  // same call.
  Atom deleteWindow = XAtoms().wmDeleteWindow;
  XSetWMProtocols(display, window, &deleteWindow, 1);
}

bool IsCloseCommand(const XEvent& event) {
  return event.type == ClientMessage && event.xclient.message_type == XAtoms().wmProtocols &&
         static_cast<Atom>(event.xclient.data.l[0]) == XAtoms().wmDeleteWindow;
}

void TakeInputFocus(Display* display, ::Window window) {
  // Focusing a window that is not viewable fails; the handler absorbs it.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
}

namespace {

// The window named by a window's _NET_SUPPORTING_WM_CHECK, or 0.
::Window SupportingWmCheck(Display* display, ::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  XErrorTrap trap;
  // Success also covers a property that is absent or of another type, hence the checks on type,
  // format and count. Xlib returns 32-bit items as unsigned longs, whatever their size in memory.
  if (XGetWindowProperty(display, window, XAtoms().netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &remaining, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1)
    named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  // A window manager that has gone leaves its window id behind.
  return trap.SyncFailed() ? 0 : named;
}

}  // namespace

bool WindowManagerRunning(Display* display) {
  const ::Window check = SupportingWmCheck(display, DefaultRootWindow(display));
  // The window named by the root must name itself too, which an id left by a departed manager does
  // not. The test for 0 comes first, as two failed lookups would otherwise compare equal.
  return check != 0 && SupportingWmCheck(display, check) == check;
}

void FocusWhenMapped(Display* display, ::Window window) {
  if (!WindowManagerRunning(display)) TakeInputFocus(display, window);
}

void SetWindowType(Display* display, ::Window window, Atom type) {
  XChangeProperty(display, window, XAtoms().netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

void SetWindowOwner(Display* display, ::Window window) {
  // A long, not a pid_t, because Xlib reads format 32 data as longs and would run past a smaller
  // variable.
  long pid = getpid();
  XChangeProperty(display, window, XAtoms().netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  // Zero-filled and passed one byte short, so the name stays terminated even if it is cut off.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0) return;
  XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
  XSetWMClientMachine(display, window, &machine);
}

void AskFullScreen(Display* display, ::Window window, bool on) {
  enum : long { kRemove = 0, kAdd = 1 };
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XAtoms().netWmState;
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? kAdd : kRemove;
  event.xclient.data.l[1] = static_cast<long>(XAtoms().netWmStateFullscreen);
  event.xclient.data.l[3] = 1;  // from a normal application
  // Sent to the root window with these masks, the request reaches the window manager; the window
  // itself is not changed here.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool LiesWithinScreen(Display* display, ::Window window, int width, int height) {
  XErrorTrap trap;
  XWindowAttributes attributes;
  int x = 0, y = 0;
  ::Window child;
  // The position is translated to the root because the attributes give it relative to the parent,
  // which may be the manager's frame.
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) || trap.SyncFailed())
    return false;
  const Screen* screen = attributes.screen;
  // Touching the edge counts as inside: on a screen 1920 wide, a window 800 wide fits at x 1120
  // but not at 1121.
  return x >= 0 && y >= 0 && x + width <= WidthOfScreen(screen) && y + height <= HeightOfScreen(screen);
}

}  // namespace platform::x11
