/*
 * Turns termination signals into bytes in a pipe, so that the real work happens in the loop and
 * not inside a handler. The constructor makes the pipe before installing handlers, and the
 * destructor undoes this in reverse.
 */
#include "platform/base/CloseSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
int writeFd = -1;

void MarkCloseRequest(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(writeFd, &byte, 1);
  errno = saved;
}

}  // namespace

CloseSignals::CloseSignals() {
  int fds[2];
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and Take stops once it is
  // empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  writeFd = fds[1];
  struct sigaction action {};
  action.sa_handler = &MarkCloseRequest;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

CloseSignals::~CloseSignals() {
  if (readFd_ < 0) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  close(writeFd);
  writeFd = -1;
  close(readFd_);
}

// Drains the pipe, so several signals count as one request.
bool CloseSignals::Take() {
  bool arrived = false;
  char buffer[16];
  while (readFd_ >= 0 && read(readFd_, buffer, sizeof buffer) > 0) arrived = true;
  return arrived;
}

}  // namespace platform
