/* Reads address 0: a program that crashes, for the test that a crash under
   Wine ends the program at once with a failure. */
int main(void) {
  volatile int* nowhere = 0;
  return *nowhere;
}
