/*
 * Creates display modes through RandR and attaches each to the first output, all in the
 * constructor. The connection opened there is kept until the destructor, because the modes last
 * only as long as it does.
 */
#include "tests/support/ExtraModes.h"

#include <X11/extensions/Xrandr.h>

#include <string>

namespace testing_support {

ExtraModes::ExtraModes(const std::vector<std::pair<unsigned, unsigned>>& sizes) : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  const Window root = DefaultRootWindow(display_);
  XRRScreenResources* resources = XRRGetScreenResources(display_, root);
  if (!resources || resources->noutput == 0) return;
  for (const auto& [width, height] : sizes) {
    std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
    XRRModeInfo info{};
    info.width = width;
    info.height = height;
    // The totals equal the visible size, with no blanking, so the clock is simply pixels times 60:
    // 640 x 480 gives 18432000.
    info.hTotal = width;
    info.vTotal = height;
    info.dotClock = static_cast<unsigned long>(width) * height * 60;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    const RRMode mode = XRRCreateMode(display_, root, &info);
    XRRAddOutputMode(display_, resources->outputs[0], mode);
  }
  XRRFreeScreenResources(resources);
  // Waits until the server has handled the requests, which Xlib would otherwise leave in its
  // buffer.
  XSync(display_, False);
}

ExtraModes::~ExtraModes() {
  if (display_) XCloseDisplay(display_);
}

}  // namespace testing_support
