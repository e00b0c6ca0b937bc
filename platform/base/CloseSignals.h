// SIGTERM, SIGINT and SIGHUP as a close command: the handler only marks the
// request, through a pipe the loop waits on, and the loop acts on it.
// Internal to the platform layer.
#pragma once

#include <signal.h>

namespace platform {

class CloseSignals {
 public:
  // Installs the handlers; the earlier ones come back with the object's end.
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // Readable once a signal has arrived; -1 when no pipe could be made.
  int Fd() const { return readFd_; }
  // Whether a signal arrived since the last call.
  bool Take();

 private:
  int readFd_ = -1;
  struct sigaction previous_[3]{};
};

}  // namespace platform
