// Entry of the benchmarks that need a display: a private Xvfb for the run and
// the GL libraries bound as at start-up.
#include <benchmark/benchmark.h>

#include "glbinding/Startup.h"
#include "tests/support/XvfbServer.h"

int main(int argc, char** argv) {
  // Made before the first X call, so it is stopped only after the program's
  // own connection has been closed at exit.
  static testing_support::XvfbServer server;
  gl::InitializeBindingUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
