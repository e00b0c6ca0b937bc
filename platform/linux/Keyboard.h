// Key symbols (X11's and xkbcommon's, which share their values) as the
// window's owner is told of them: virtual-key codes.
#pragma once

#include "platform/winapi/Types.h"

namespace platform {

// The virtual-key code of a key symbol; 0 for keys the framework does not report.
WORD VirtualKey(unsigned long sym);

}  // namespace platform
