/*
 * Sends the requests that set up a top-level window and recognises the close message that results.
 * IsCloseCommand can only match for windows that went through AcceptCloseCommand, as a window
 * manager sends WM_DELETE_WINDOW just to those that list it.
 */
#include "platform/TopLevelWindow.h"

#include "platform/XConnection.h"

namespace platform {

void SetWindowTitle(Display* display, ::Window window, const std::string& title) {
  XStoreName(display, window, title.c_str());
  // Format 8 means single bytes, so the length is the title's byte count, not its characters.
  XChangeProperty(display, window, XAtoms().netWmName, XAtoms().utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void AcceptCloseCommand(Display* display, ::Window window) {
  Atom deleteWindow = XAtoms().wmDeleteWindow;
  // This replaces the window's whole protocol list, so another protocol would have to join the
  // same call.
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

}  // namespace platform
