// Entry of the benchmarks that need a display: a private Xvfb for the run,
// the GL libraries bound as at start-up, and message boxes written to
// standard error instead of waiting for a click nobody gives.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "glbinding/Startup.h"
#include "platform/winapi/MessageBox.h"
#include "tests/support/XvfbServer.h"

int main(int argc, char** argv) {
  // Made before the first X call, so it is stopped only after the program's
  // own connection has been closed at exit.
  static testing_support::XvfbServer server;
  gl::InitializeBindingUnits();
  platform::SetMessageBoxHandler([](HWND, const std::string& text, const std::string& caption, UINT) {
    std::fprintf(stderr, "message box \"%s\": %s\n", caption.c_str(), text.c_str());
    return IDOK;
  });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
