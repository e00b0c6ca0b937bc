/* A library that exports its own ChoosePixelFormat. */
int ChoosePixelFormat(void* dc, const void* descriptor) {
  (void)dc;
  (void)descriptor;
  return 42;
}
void glClear(unsigned mask) { (void)mask; }
