/* Preloaded into a GL program: at its first glXSwapBuffers or
   eglSwapBuffers, writes the monotonic time and the CPU time the process has
   used so far, in microseconds, to the descriptor FIRST_SWAP_FD names, and
   ends the process there, so that a start-up is measured to its first
   frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef void (*GlxSwapBuffers)(void* display, unsigned long drawable);
typedef unsigned (*EglSwapBuffers)(void* display, void* surface);

static void NoteFirstFrame(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const long long cpu =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  const char* fd = getenv("FIRST_SWAP_FD");
  if (fd) dprintf(atoi(fd), "%lld %lld\n", now.tv_sec * 1000000LL + now.tv_nsec / 1000, cpu);
  _exit(0);
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  GlxSwapBuffers real;
  *(void**)&real = dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (real) real(display, drawable);
  NoteFirstFrame();
}

unsigned eglSwapBuffers(void* display, void* surface) {
  EglSwapBuffers real;
  *(void**)&real = dlsym(RTLD_NEXT, "eglSwapBuffers");
  if (real) real(display, surface);
  NoteFirstFrame();
  return 1;
}
