// The GLU table: 52 entry points filled at start-up from the GLU library.
#pragma once

#include <string>

#include "glbinding/Entry.h"
#include "glbinding/GLTypes.h"

namespace gl {

#define GLU_ENTRY(result, name, parameters)             \
  using PFN_##name = result(GL_ENTRY_CALL*) parameters; \
  extern Entry<PFN_##name> name;
#include "glbinding/GLuEntries.inc"
#undef GLU_ENTRY

// Fills the table from the library; raises "Could not load GLu from <name>".
void LoadGLu(const std::string& libraryName);
void CloseGLu();

// Unit start-up: the GLU library, failures discarded.
void InitializeGLu();

}  // namespace gl
