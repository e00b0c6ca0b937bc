/*
 * Copies an X window's contents into a WindowImage and tests whether a window is on screen. Both
 * functions turn the HWND into its X window through Own and then ask the server for its
 * attributes.
 */
#include "tests/support/WindowImage.h"

#include <X11/Xutil.h>

#include "platform/x11/Window.h"
#include "platform/x11/XConnection.h"

namespace testing_support {

WindowImage ReadWindow(HWND handle) {
  WindowImage result;
  Display* display = platform::x11::XDisplay();
  const platform::x11::Window* window = platform::x11::Own(handle);
  XWindowAttributes attributes;
  if (!display || !XGetWindowAttributes(display, window->xid, &attributes)) return result;
  XImage* image = XGetImage(display, window->xid, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return result;
  // The size is set only once the server has handed over an image, so a failed read stays 0 by 0
  // and At answers kOutside everywhere.
  result.width = attributes.width;
  result.height = attributes.height;
  // Pixel (x, y) lands at y * width + x, the index At computes.
  for (int y = 0; y < result.height; ++y)
    for (int x = 0; x < result.width; ++x)
      result.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return result;
}

bool Viewable(HWND handle) {
  Display* display = platform::x11::XDisplay();
  const platform::x11::Window* window = platform::x11::Own(handle);
  XWindowAttributes attributes;
  return display && window->xid && XGetWindowAttributes(display, window->xid, &attributes) &&
         attributes.map_state == IsViewable;
}

}  // namespace testing_support
