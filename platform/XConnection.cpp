/*
 * Opens the process's X connection on first use, interns the atoms once and records X errors
 * instead of letting Xlib exit. XErrorTrap compares request serials with the last recorded error
 * to tell whether its own requests failed.
 */
#include "platform/XConnection.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {
XErrorEvent lastError{};
bool printErrors = false;

// Xlib's default handler ends the process; returning from this one lets the program go on. The
// return value is ignored.
int AbsorbError(Display* display, XErrorEvent* event) {
  lastError = *event;
  if (printErrors) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %u.%u, serial %lu)\n", text, event->request_code, event->minor_code,
                 event->serial);
  }
  return 0;
}

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::unique_ptr<Display, DisplayCloser> OpenDisplay() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (display) {
    printErrors = std::getenv("TEXTURE_DEMO_X_ERRORS") != nullptr;
    XSetErrorHandler(AbsorbError);
  }
  return display;
}

XAtomTable InternAtoms(Display* display) {
  // False creates an atom the server does not know yet, so the result is usable either way.
  const auto intern = [display](const char* name) { return XInternAtom(display, name, False); };
  return {.wmProtocols = intern("WM_PROTOCOLS"),
          .wmDeleteWindow = intern("WM_DELETE_WINDOW"),
          .utf8String = intern("UTF8_STRING"),
          .netWmName = intern("_NET_WM_NAME"),
          .netWmWindowType = intern("_NET_WM_WINDOW_TYPE"),
          .netWmWindowTypeDialog = intern("_NET_WM_WINDOW_TYPE_DIALOG"),
          .motifWmHints = intern("_MOTIF_WM_HINTS"),
          .messageText = intern("_MESSAGE_TEXT")};
}
}  // namespace

Display* XDisplay() {
  // A failed open is remembered too: later calls return null without trying again.
  static const std::unique_ptr<Display, DisplayCloser> display = OpenDisplay();
  return display.get();
}

const XAtomTable& XAtoms() {
  // Needs an open display, so callers check XDisplay() first.
  static const XAtomTable atoms = InternAtoms(XDisplay());
  return atoms;
}

const XErrorEvent& LastXError() { return lastError; }

XErrorTrap::XErrorTrap() : firstSerial_(0) {
  if (Display* display = XDisplay()) firstSerial_ = NextRequest(display);
}

bool XErrorTrap::SyncFailed() {
  Display* display = XDisplay();
  if (!display) return true;
  // Errors arrive asynchronously; the round trip brings in those of all earlier requests, and
  // False keeps queued events.
  XSync(display, False);
  // With firstSerial_ 120, an error of request 118 is older than the trap and does not count.
  return lastError.error_code != 0 && lastError.serial >= firstSerial_;
}

}  // namespace platform
