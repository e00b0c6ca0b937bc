/*
 * Forwards ProgramControlWord to the platform layer and keeps no state.
 */
#include "glbinding/Opengl.h"

#include "glbinding/GL.h"
#include "platform/base/SysUtils.h"

namespace gl {

void InitializeOpengl() { platform::SetFPUControlWord(ProgramControlWord); }

}  // namespace gl
