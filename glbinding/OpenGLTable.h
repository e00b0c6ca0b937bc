// The OpenGL table: 336 OpenGL 1.1 entry points and ChoosePixelFormat, filled
// at start-up from the OpenGL library by name; null where missing.
#pragma once

#include <cstdint>
#include <string>

#include "glbinding/Entry.h"
#include "glbinding/GLTypes.h"
#include "platform/winapi/Types.h"

namespace gl {

#define GL_ENTRY(result, name, parameters)              \
  using PFN_##name = result(GL_ENTRY_CALL*) parameters; \
  extern Entry<PFN_##name> name;
#include "glbinding/GLEntries.inc"
#undef GL_ENTRY

// Floating-point control word of the program: every exception masked,
// extended precision, rounding to nearest.
constexpr std::uint16_t ProgramControlWord = 0x133F;

// Fills the table from the library; raises "Could not load OpenGL from <name>".
// ChoosePixelFormat falls back to the platform's when the library has none.
void LoadOpenGL(const std::string& libraryName);
void CloseOpenGL();

// Unit start-up: the control word, then the OpenGL library, failures discarded.
void InitializeGL();

}  // namespace gl
