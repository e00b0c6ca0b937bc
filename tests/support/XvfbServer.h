// A private X server for tests: Xvfb on a display number it picks itself,
// stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given geometry and points DISPLAY at
  // it, with WAYLAND_DISPLAY unset.
  explicit XvfbServer(const std::string& screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& DisplayName() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
