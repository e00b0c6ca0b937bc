// SIGTERM, SIGINT and SIGHUP as a close command (on Windows the console's
// Ctrl+C, Ctrl+Break, close, log-off and shut-down): the handler only marks
// the request, through a pipe (an event) the loop waits on, and the loop
// acts on it.
// Internal to the platform layer.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class CloseSignals {
 public:
  // Installs the handlers; the earlier ones come back with the object's end.
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // What the loop waits on: on Linux a descriptor readable once a signal has
  // arrived (-1 when no pipe could be made), on Windows an event set once a
  // request has arrived.
  std::intptr_t Waitable() const;
  // Whether a signal arrived since the last call.
  bool Take();

 private:
  struct Handlers;  // each system's own
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace platform
