// Entry of the tests that need a display: a private Xvfb for the whole run,
// with the desktop $TEXTURE_DEMO_TEST_DESKTOP names on it, and the real GL
// libraries bound as at start-up.
#include <gtest/gtest.h>

#include <cstdio>

#include "glbinding/Startup.h"
#include "tests/support/Desktop.h"
#include "tests/support/XvfbServer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Made before the first X call, so it is stopped only after the program's
  // own connection has been closed at exit.
  static testing_support::XvfbServer server;
  if (!testing_support::StartDesktopFromEnvironment()) {
    std::fprintf(stderr, "the desktop $TEXTURE_DEMO_TEST_DESKTOP names did not start\n");
    return 1;
  }
  gl::InitializeBindingUnits();
  return RUN_ALL_TESTS();
}
