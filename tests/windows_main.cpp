// Entry of the tests that drive the Windows build under Wine: a private Xvfb
// for the whole run, with the desktop $TEXTURE_DEMO_TEST_DESKTOP names on it
// (Wine needs a window manager for the focus).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/Desktop.h"
#include "tests/support/XvfbServer.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static testing_support::XvfbServer server;
  if (!testing_support::StartDesktopFromEnvironment()) {
    std::fprintf(stderr, "the desktop $TEXTURE_DEMO_TEST_DESKTOP names did not start\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
