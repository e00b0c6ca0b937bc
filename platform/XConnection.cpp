#include "platform/XConnection.h"

#include <memory>

namespace platform {

namespace {
// Serial number of the last failed request; errors are absorbed, never fatal.
unsigned long lastErrorSerial = 0;

int AbsorbError(Display*, XErrorEvent* event) {
  lastErrorSerial = event->serial;
  return 0;
}

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::unique_ptr<Display, DisplayCloser> OpenDisplay() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (display) XSetErrorHandler(AbsorbError);
  return display;
}
}  // namespace

Display* XDisplay() {
  static const std::unique_ptr<Display, DisplayCloser> display = OpenDisplay();
  return display.get();
}

XErrorTrap::XErrorTrap() : firstSerial_(0) {
  if (Display* display = XDisplay()) firstSerial_ = NextRequest(display);
}

XErrorTrap::~XErrorTrap() = default;

bool XErrorTrap::Failed() {
  Display* display = XDisplay();
  if (!display) return true;
  XSync(display, False);
  return lastErrorSerial >= firstSerial_ && lastErrorSerial != 0;
}

Atom XAtom(const char* name) { return XInternAtom(XDisplay(), name, False); }

}  // namespace platform
