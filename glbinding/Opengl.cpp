#include "glbinding/Opengl.h"

#include "glbinding/GL.h"
#include "platform/SysUtils.h"

namespace gl {

void InitializeOpengl() { platform::SetFPUControlWord(ProgramControlWord); }

}  // namespace gl
