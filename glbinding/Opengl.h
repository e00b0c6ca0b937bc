// Sets the program's floating-point control word a second time, after the
// libraries' own start-up code has run.
#pragma once

namespace gl {

void InitializeOpengl();

}  // namespace gl
