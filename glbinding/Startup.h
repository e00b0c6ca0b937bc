// Start-up of the binding units, run first thing from main().
#pragma once

namespace gl {

// Runs the units' initialisation in their fixed order: the OpenGL, GLU and
// GLUT tables, then InitializeOpengl (GLClass and GLExt have nothing to do).
// No exception escapes.
void InitializeBindingUnits();

// Sets the program's floating-point control word a second time, after the
// libraries' own start-up code has run.
void InitializeOpengl();

}  // namespace gl
