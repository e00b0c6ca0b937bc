// Program entry: the binding units first, then the application and its form.
#include <cstdio>

#include "app/Main.h"
#include "glbinding/Startup.h"

int main() {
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
