// Program entry: the binding units first, then the application and its form.
#include "app/Main.h"
#include "glbinding/Startup.h"

int main() {
  gl::InitializeBindingUnits();
  TApplication application;
  application.Initialize();
  application.CreateForm(MainForm);
  application.Run();
  return 0;
}
