// Records frames of the program's main form into a file, the tick count set
// by the tool for each frame, on the window system the environment chooses:
// the same frames give the same file on every window system.
//   fixed_tick_record PATH FRAMES
#include <cstdio>
#include <string>

#include "app/Main.h"
#include "glbinding/Startup.h"
#include "platform/forms/WindowSystem.h"
#include "tests/support/FixedTick.h"
#include "tests/support/FormLoop.h"

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: fixed_tick_record PATH FRAMES\n"), 2;
  const int frames = std::stoi(argv[2]);
  gl::InitializeBindingUnits();
  if (!platform::DisplayAvailable()) return std::fprintf(stderr, "%s\n", platform::NoDisplayReason().c_str()), 1;
  testing_support::FixedTick tick{1000};
  TApplication application;
  application.CreateForm(MainForm);
  MainForm->Video->FileName = argv[1];
  MainForm->Show();
  int ticks = 0;
  const TNotifyEvent draw = MainForm->Timer->OnTimer;
  MainForm->Timer->OnTimer = [&](TObject* sender) {
    tick.Set(1000 + 40 * static_cast<std::uint32_t>(ticks++));
    draw(sender);
  };
  // A first frame drawn, then F1, the frames, and F1.
  const bool recorded = testing_support::RunLoopUntil(application, [&] { return ticks >= 1; }) &&
                        (MainForm->DoKeyDown(VK_F1, 0), true) &&
                        testing_support::RunLoopUntil(application, [&] { return ticks >= 1 + frames; });
  MainForm->DoKeyDown(VK_F1, 0);
  std::printf("%s on %s\n", recorded ? "recorded" : "timed out", platform::WindowSystemInUse().c_str());
  return recorded ? 0 : 1;
}
