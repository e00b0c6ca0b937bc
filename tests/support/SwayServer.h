// Headless sway for tests (Xwayland off), run as an unprivileged user
// (sway refuses root), and what the tests ask of it: its views, a
// screenshot, keys pressed in the focused window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/HeadlessCompositor.h"

namespace testing_support {

// A top-level window as sway shows it.
struct SwayView {
  std::string name, appId, shell, type;
  int x = 0, y = 0, width = 0, height = 0;  // of the content, on the output
  pid_t pid = 0;
  bool focused = false;  // it has the keyboard
  bool visible = false;  // shown on the output
};

class SwayServer : public HeadlessCompositor {
 public:
  // Starts sway and points WAYLAND_DISPLAY and SWAYSOCK at it, with DISPLAY unset.
  SwayServer();
  ~SwayServer();

  bool Started() const { return HeadlessCompositor::Started() && keysPid_ > 0; }
  std::vector<SwayView> Views() const;
  // The view named `name` now, if there is one.
  std::optional<SwayView> View(const std::string& name) const;
  // The view named `name` once there is one (thirty seconds at the most).
  std::optional<SwayView> WaitForView(const std::string& name) const;
  // Whether sway's command (for example "[app_id=x] kill") succeeded.
  bool Command(const std::string& command) const;
  // The view's content as R, G, B bytes, row by row.
  std::vector<std::uint8_t> Screenshot(const SwayView& view) const;
  // Presses and releases each key in the focused window (xkb names: F1, Escape, Return).
  bool PressKey(const std::string& key);

 private:
  bool StartKeyboard();

  pid_t keysPid_ = -1;
  int keysIn_ = -1, keysOut_ = -1;
};

}  // namespace testing_support
