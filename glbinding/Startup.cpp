/*
 * Runs three table initialisers in turn, then sets the floating-point control word, so that this
 * value stands when start-up returns.
 */
#include "glbinding/Startup.h"

#include "glbinding/GLuTable.h"
#include "glbinding/GlutTable.h"
#include "glbinding/OpenGLTable.h"
#include "platform/base/SysUtils.h"

namespace gl {

void InitializeOpengl() { platform::SetFPUControlWord(ProgramControlWord); }

void InitializeBindingUnits() {
  InitializeGL();
  InitializeGLu();
  InitializeGlut();
  InitializeOpengl();
}

}  // namespace gl
