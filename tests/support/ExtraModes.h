// Adds display modes to the X server's first output through RandR, for tests
// of mode switching; the modes stay while the object (and its connection) lives.
#pragma once

#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace testing_support {

class ExtraModes {
 public:
  explicit ExtraModes(const std::vector<std::pair<unsigned, unsigned>>& sizes);
  ~ExtraModes();
  ExtraModes(const ExtraModes&) = delete;
  ExtraModes& operator=(const ExtraModes&) = delete;

 private:
  Display* display_;
};

}  // namespace testing_support
