/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a pipe, so that a loop can wait for a close
 * request as it waits for other descriptors. The constructor makes the pipe and installs the
 * handler, the handler writes a byte, and Take drains whatever has gathered. The write end is a
 * variable of the file because a signal handler is given no object.
 */
#include "platform/base/CloseSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
int writeFd = -1;

// Runs in signal context: write is async-signal-safe, and errno is put back for the code that was
// interrupted.
void MarkCloseRequest(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(writeFd, &byte, 1);
  errno = saved;
}

}  // namespace

struct CloseSignals::Handlers {
  int readFd = -1;
  struct sigaction previous[3]{};
};

CloseSignals::CloseSignals() : handlers_(std::make_unique<Handlers>()) {
  int fds[2];
  // O_NONBLOCK keeps the handler from stalling on a full pipe and lets Take stop at an empty one.
  // On failure readFd stays -1 and no handler is installed.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  handlers_->readFd = fds[0];
  writeFd = fds[1];
  struct sigaction action {};
  action.sa_handler = &MarkCloseRequest;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &handlers_->previous[i]);
}

CloseSignals::~CloseSignals() {
  if (handlers_->readFd < 0) return;
  // The old actions return before the pipe closes, so a late signal does not write to a closed
  // descriptor.
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &handlers_->previous[i], nullptr);
  close(writeFd);
  writeFd = -1;
  close(handlers_->readFd);
}

std::intptr_t CloseSignals::Waitable() const { return handlers_->readFd; }

bool CloseSignals::Take() {
  bool arrived = false;
  char buffer[16];
  while (handlers_->readFd >= 0 && read(handlers_->readFd, buffer, sizeof buffer) > 0) arrived = true;
  return arrived;
}

}  // namespace platform
