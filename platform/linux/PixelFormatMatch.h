// How far a pixel format is from the one a program asks for, the same on
// every Linux window system.
#pragma once

#include "platform/winapi/Types.h"

namespace platform {

// Lower is better; INT_MAX rules the format out.
int Mismatch(const PIXELFORMATDESCRIPTOR& want, const PIXELFORMATDESCRIPTOR& have);

}  // namespace platform
