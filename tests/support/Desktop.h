// Desktops the program runs on, for end-to-end tests: a window manager and a
// compositing manager on the test's X server, and weston's Xwayland. Every
// process is started on a display or socket of its own and stopped by its
// process id.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A helper program started in the background, its output discarded.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& command);
  // Stops it with SIGTERM (SIGKILL after 5 s) and waits for it.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A manager of the desktop on $DISPLAY, started and waited for until the
// server shows it has taken up its role: openbox as window manager (it
// announces itself on the root window), xcompmgr as compositing manager (it
// owns the compositing manager's selection).
class DesktopManager {
 public:
  enum Role { kWindowManager, kCompositingManager };
  explicit DesktopManager(Role role);
  bool Ready() const { return ready_; }

 private:
  BackgroundProcess process_;
  bool ready_ = false;
};

// weston with its headless back end and Xwayland, in a runtime directory of
// its own (mode 0700); DisplayName() is Xwayland's X display, empty when it
// did not come up.
class WestonXwayland {
 public:
  WestonXwayland();
  ~WestonXwayland();
  WestonXwayland(const WestonXwayland&) = delete;
  WestonXwayland& operator=(const WestonXwayland&) = delete;
  const std::string& DisplayName() const { return display_; }

 private:
  std::string runtimeDir_;
  std::string display_;
  std::unique_ptr<BackgroundProcess> weston_;
};

// Whether $TEXTURE_DEMO_TEST_DESKTOP names a desktop with a window manager.
bool UnderWindowManager();

// Starts what $TEXTURE_DEMO_TEST_DESKTOP names on $DISPLAY: "openbox" or
// "openbox+xcompmgr"; nothing when unset. Returns false when it did not come up.
bool StartDesktopFromEnvironment();

}  // namespace testing_support
