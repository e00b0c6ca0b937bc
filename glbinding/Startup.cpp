#include "glbinding/Startup.h"

#include "glbinding/GL.h"
#include "glbinding/GLu.h"
#include "glbinding/Glut.h"
#include "glbinding/Opengl.h"

namespace gl {

void InitializeBindingUnits() {
  InitializeGL();
  InitializeGLu();
  InitializeGlut();
  InitializeOpengl();
}

}  // namespace gl
