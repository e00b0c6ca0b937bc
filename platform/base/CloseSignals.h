// SIGTERM, SIGINT and SIGHUP as a close command (on Windows the console's
// Ctrl+C, Ctrl+Break, close, log-off and shut-down): the handler only marks
// the request, through a pipe (an event) the loop waits on, and the loop
// acts on it.
// Internal to the platform layer.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

class CloseSignals {
 public:
  // Installs the handlers; the earlier ones come back with the object's end.
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

#ifdef _WIN32
  // Set once a request has arrived.
  void* Event() const { return arrived_; }
#else
  // Readable once a signal has arrived; -1 when no pipe could be made.
  int Fd() const { return readFd_; }
#endif
  // Whether a signal arrived since the last call.
  bool Take();

 private:
#ifdef _WIN32
  void* arrived_ = nullptr;  // an event the console handler sets
#else
  int readFd_ = -1;
  struct sigaction previous_[3]{};
#endif
};

}  // namespace platform
