// Makes every sync of a file take SLOW_SYNC_MS milliseconds more (25 unless
// set), as a slow disk or a USB stick does; preloaded into the recording
// benchmark to show that no frame waits for a sync, and into a program whose
// last writes must be made before it ends.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static void Delay(void) {
  const char* set = getenv("SLOW_SYNC_MS");
  const long ms = set ? atol(set) : 25;
  const struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&delay, NULL);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fdatasync");
  Delay();
  return real(fd);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fsync");
  Delay();
  return real(fd);
}
