// Program entry: the binding units first, then the application and its form.
#include <malloc.h>
#include <signal.h>

#include <cstdio>

#include "app/Main.h"
#include "glbinding/Startup.h"
#include "platform/winapi/Session.h"

int main() {
  // Blocks of 128 KiB and more (a recording's frame buffers) are mapped and
  // unmapped whole rather than taken from the heap, so that a long session's
  // recordings do not leave the heap ever larger and fragmented.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // A recording that meets a file-size limit fails its write instead of
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
  gl::InitializeBindingUnits();
  // Without a display there is no window to show and no way to close one.
  if (!platform::DisplayAvailable()) {
    std::fprintf(stderr, "texture-demo: cannot open the X display (is DISPLAY set?)\n");
    return 1;
  }
  TApplication application;
  application.Initialize();
  application.CreateForm(MainForm);
  application.Run();
  return 0;
}
