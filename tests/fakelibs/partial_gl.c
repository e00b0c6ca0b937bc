/* A library that exports only three names of the OpenGL table. */
void glBegin(unsigned mode) { (void)mode; }
void glEnd(void) {}
void glClear(unsigned mask) { (void)mask; }
