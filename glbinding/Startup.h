// Start-up of the binding units, run first thing from main().
#pragma once

namespace gl {

// Runs the units' initialisation in their fixed order: GL, GLu, Glut, then
// Opengl (GLClass and GLExt have nothing to do). No exception escapes.
void InitializeBindingUnits();

}  // namespace gl
