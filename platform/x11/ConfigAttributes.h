// What the pixel formats are described from: a GLX frame-buffer
// configuration's attributes, asked one at a time or read for every
// configuration of a screen from one reply of the server.
#pragma once

#include <GL/glx.h>

#include <map>
#include <optional>

#include "platform/x11/Private.h"

namespace platform::x11 {

struct ConfigAttributes {
  int drawableType = 0, renderType = 0, doubleBuffer = 0;
  int red = 0, green = 0, blue = 0, alpha = 0, bufferSize = 0;
  int accumRed = 0, accumGreen = 0, accumBlue = 0, accumAlpha = 0;
  int depth = 0, stencil = 0, auxBuffers = 0;
  int visualId = 0;
  bool operator==(const ConfigAttributes&) const = default;
};

// One glXGetFBConfigAttrib call per attribute.
ConfigAttributes AskConfigAttributes(Display* display, GLXFBConfig config);

// The server's GLXGetFBConfigs reply for a screen. The request goes out when
// the object is made, so the server answers while the caller does other
// work (GLX loading its driver); a reply never read is thrown away.
class ServerConfigs {
 public:
  ServerConfigs(Display* display, int screen);
  ~ServerConfigs();
  ServerConfigs(const ServerConfigs&) = delete;
  ServerConfigs& operator=(const ServerConfigs&) = delete;

  // Every configuration the reply gives all of the attributes above, by its
  // GLX_FBCONFIG_ID; empty when the server gives none or the reply does not
  // hold together. Waits for the reply the first time.
  const std::map<int, ConfigAttributes>& Read();

 private:
  Display* display_;
  unsigned int sequence_;
  std::optional<std::map<int, ConfigAttributes>> configs_;
};

}  // namespace platform::x11
