// Everything the X layer keeps between calls, in one structure that the
// connection owns (XConnection.cpp): the display and its atoms, the error and
// connection-loss handling, the forms' windows, and each service's registry.
// No other file of this folder keeps mutable state of its own.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/winapi/DisplaySettings.h"
#include "platform/x11/PixelFormatTable.h"
#include "platform/x11/Private.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

struct Window;
// Kept private to the files that use them; their deleters are defined there.
struct GlxContext;
struct GlxContextDeleter {
  void operator()(GlxContext* context) const;
};
class SharedImage;
struct SharedImageDeleter {
  void operator()(SharedImage* image) const;
};

struct XState {
  // The connection (XConnection.cpp): opened on first use, never closed.
  bool displayTried = false;
  Display* display = nullptr;
  std::optional<XAtomTable> atoms;
  XErrorEvent lastError{};
  bool printErrors = false;
  std::function<void()> connectionLost;
  bool lost = false;
  std::map<::Window, Window*> windows;  // the forms' windows by X id
  ::Window focused = 0;                 // the form window with the focus
  std::vector<unsigned long> icon;      // every form window's _NET_WM_ICON: width, height, pixels, ...

  // GL contexts (GLContext.cpp): every live one, which their handles point to.
  std::vector<std::unique_ptr<GlxContext, GlxContextDeleter>> contexts;
  // Pixel formats (PixelFormat.cpp): the display's, read on first use, and
  // a scripted list that tests put in their place.
  std::optional<std::vector<PixelFormatEntry>> realFormats;
  std::vector<PixelFormatEntry> scriptedFormats;
  // Window capture (WindowCapture.cpp): the shared-memory image it reuses.
  std::unique_ptr<SharedImage, SharedImageDeleter> sharedImage;
  // Display settings (DisplaySettings.cpp): XRandR, made on first use.
  std::unique_ptr<DisplaySettings> randrSettings;
  // Message boxes (MessageBox.cpp): the boxes up now, each with what handles
  // its events; the application's loop that runs while one is up
  // (EventLoop.cpp).
  std::vector<std::pair<::Window, std::function<void(XEvent&)>>> boxes;
  std::function<void(const std::function<bool()>&)> modalLoop;
};

// The layer's state, which lives as long as the process.
XState& X();

}  // namespace platform::x11
