// X key events as the form framework reports them: virtual-key codes and the
// modifier keys held. Internal to the platform layer.
#pragma once

#include <X11/Xlib.h>

#include "platform/Forms.h"

namespace platform {

// The virtual-key code of a key symbol; 0 for keys the framework does not report.
WORD VirtualKey(KeySym sym);
// The modifier keys of an X event's state field.
TShiftState ShiftOf(unsigned state);

}  // namespace platform
