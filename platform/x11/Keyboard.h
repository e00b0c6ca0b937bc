// X key events as the window's owner is told of them: virtual-key codes and the
// modifier keys held.
#pragma once

#include <X11/Xlib.h>

#include "platform/winapi/Types.h"
#include "platform/x11/Private.h"
#include "platform/x11/Window.h"

namespace platform {

// The virtual-key code of a key symbol; 0 for keys the framework does not report.
WORD VirtualKey(KeySym sym);
// The modifier keys of an X event's state field.
KeyModifiers ModifiersOf(unsigned state);

}  // namespace platform
