// The GLUT table: 100 entry points filled at start-up from the GLUT library.
// Nothing in the program calls them.
#pragma once

#include <string>

#include "glbinding/Entry.h"
#include "glbinding/GLTypes.h"

namespace gl {

#define GLUT_ENTRY(result, name, parameters)            \
  using PFN_##name = result(GL_ENTRY_CALL*) parameters; \
  extern Entry<PFN_##name> name;
#include "glbinding/GlutEntries.inc"
#undef GLUT_ENTRY

// Fills the table from the library; raises "Could not load Glut from <name>".
void LoadGlut(const std::string& libraryName);
void CloseGlut();

// Unit start-up: GLUT under the names distributions give it, in turn,
// failures discarded.
void InitializeGlut();

}  // namespace gl
