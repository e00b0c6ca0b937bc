// Entry of the tests that need a display: a private Xvfb for the whole run,
// and the real GL libraries bound as at start-up.
#include <gtest/gtest.h>

#include "glbinding/Startup.h"
#include "tests/support/XvfbServer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Made before the first X call, so it is stopped only after the program's
  // own connection has been closed at exit.
  static testing_support::XvfbServer server;
  gl::InitializeBindingUnits();
  return RUN_ALL_TESTS();
}
