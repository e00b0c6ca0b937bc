// Running the program's loop in a test until something has happened, never
// for a fixed time.
#pragma once

#include "app/Main.h"
#include "platform/base/SysUtils.h"
#include "tests/support/WindowImage.h"

namespace testing_support {

// Runs the loop until `done`, for ten seconds at the most; whether it came.
template <class Done>
bool RunLoopUntil(TApplication& application, Done done) {
  const std::uint64_t limit = platform::MonotonicMilliseconds() + 10000;
  while (!done() && platform::MonotonicMilliseconds() < limit)
    application.RunUntil(platform::MonotonicMilliseconds() + 1);
  return done();
}

// Runs the loop until the main form has presented `frames` frames in its
// window while the window was viewable.
inline bool RunUntilPresented(TApplication& application, int frames) {
  int presented = 0;
  const TNotifyEvent draw = MainForm->Timer->OnTimer;
  MainForm->Timer->OnTimer = [&](TObject* sender) {
    draw(sender);
    presented += Viewable(MainForm->Handle());
  };
  const bool done = RunLoopUntil(application, [&] { return presented >= frames; });
  MainForm->Timer->OnTimer = draw;
  return done;
}

}  // namespace testing_support
