/*
 * Opens the process's single X connection on first use and answers questions about it from the one
 * XState that X() returns. XDisplay() is the way in: the atoms and the error traps go through it,
 * and opening installs the error handlers. Absorbed errors land in lastError, where XErrorTrap
 * compares their serial numbers with the one it noted at its start. The window registry maps X ids
 * to window records it does not own, and focus is looked up through it.
 */
#include "platform/x11/XConnection.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/forms/WindowSystem.h"
#include "platform/winapi/Session.h"
#include "platform/x11/Window.h"
#include "platform/x11/XState.h"

namespace platform::x11 {

namespace {

// Xlib ends the process when this returns.
int ConnectionLost(Display*) {
  XState& state = X();
  // The flag is set before the callback runs, so a callback that touches the broken connection and
  // lands here again does not start itself a second time.
  if (state.lost) return 0;
  state.lost = true;
  std::fprintf(stderr, "%s: lost the connection to the X server\n", program_invocation_short_name);
  if (state.connectionLost) state.connectionLost();
  return 0;
}

int AbsorbError(Display* display, XErrorEvent* event) {
  // Only the latest error is kept. That is enough for a trap, because errors arrive in request
  // order and the latest carries the highest serial.
  X().lastError = *event;
  if (X().printErrors) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %u.%u, serial %lu)\n", text, event->request_code, event->minor_code,
                 event->serial);
  }
  return 0;
}

Display* OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display) {
    X().printErrors = std::getenv("TEXTURE_DEMO_X_ERRORS") != nullptr;
    // Xlib's default handler would end the process on the first failed request.
    XSetErrorHandler(AbsorbError);
    XSetIOErrorHandler(ConnectionLost);
  }
  return display;
}

// Each atom of the table by its name.
constexpr std::pair<const char*, Atom XAtomTable::*> kAtomNames[] = {
    {"WM_PROTOCOLS", &XAtomTable::wmProtocols},
    {"WM_DELETE_WINDOW", &XAtomTable::wmDeleteWindow},
    {"UTF8_STRING", &XAtomTable::utf8String},
    {"_NET_WM_NAME", &XAtomTable::netWmName},
    {"_NET_WM_WINDOW_TYPE", &XAtomTable::netWmWindowType},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &XAtomTable::netWmWindowTypeDialog},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &XAtomTable::netWmWindowTypeNormal},
    {"_NET_WM_PID", &XAtomTable::netWmPid},
    {"_NET_WM_ICON", &XAtomTable::netWmIcon},
    {"_NET_WM_STATE", &XAtomTable::netWmState},
    {"_NET_WM_STATE_FULLSCREEN", &XAtomTable::netWmStateFullscreen},
    {"_NET_SUPPORTING_WM_CHECK", &XAtomTable::netSupportingWmCheck},
    {"_MOTIF_WM_HINTS", &XAtomTable::motifWmHints},
    {"_MESSAGE_TEXT", &XAtomTable::messageText},
};

// All of the table's atoms in one round trip.
XAtomTable InternAtoms(Display* display) {
  constexpr std::size_t kCount = std::size(kAtomNames);
  char* names[kCount];
  for (std::size_t i = 0; i < kCount; ++i) names[i] = const_cast<char*>(kAtomNames[i].first);
  Atom atoms[kCount] = {};
  // False makes the server create names it does not know yet, so an atom is never None merely for
  // being new.
  XInternAtoms(display, names, static_cast<int>(kCount), False, atoms);
  XAtomTable table{};
  for (std::size_t i = 0; i < kCount; ++i) table.*kAtomNames[i].second = atoms[i];
  return table;
}
}  // namespace

XState& X() {
  static XState state;
  return state;
}

Display* XDisplay() {
  // Never closed: closing it would unload the GL driver Mesa loaded for it
  // before the exit handlers and the leak checker have run; the server
  // frees what the connection held when the process ends.
  XState& state = X();
  // Kept apart from the pointer, so a failed open is remembered as null and not tried again on
  // each call.
  if (!state.displayTried) {
    state.displayTried = true;
    state.display = OpenDisplay();
  }
  return state.display;
}

const XAtomTable& XAtoms() {
  XState& state = X();
  if (!state.atoms) state.atoms = InternAtoms(XDisplay());
  return *state.atoms;
}

const XErrorEvent& LastXError() { return X().lastError; }

void SetConnectionLostHandler(std::function<void()> handler) { X().connectionLost = std::move(handler); }

// The registry holds a bare pointer under the current xid, so the entry must be forgotten before
// the window dies or takes another xid.
void RegisterWindow(Window& window) { X().windows[window.xid] = &window; }

void ForgetWindow(::Window xid) { X().windows.erase(xid); }

Window* WindowOfXid(::Window xid) {
  // Indexing with [] would insert a null entry for every foreign id asked about.
  const auto found = X().windows.find(xid);
  return found == X().windows.end() ? nullptr : found->second;
}

void SetFocusedXid(::Window xid) { X().focused = xid; }

// Focus is stored as an id, so a window forgotten while focused yields null, not a dangling
// pointer.
Window* FocusedWindow() { return WindowOfXid(X().focused); }

bool Connected() { return XDisplay() != nullptr; }

XErrorTrap::XErrorTrap() : firstSerial_(0) {
  if (Display* display = XDisplay()) firstSerial_ = NextRequest(display);
}

bool XErrorTrap::SyncFailed() {
  Display* display = XDisplay();
  if (!display) return true;
  XSync(display, False);
  const XErrorEvent& error = X().lastError;
  // With firstSerial_ 100, a late error for request 98 is ignored and one for 103 counts.
  return error.error_code != 0 && error.serial >= firstSerial_;
}

HWND GetFocus() { return FocusedWindow(); }

}  // namespace platform::x11
