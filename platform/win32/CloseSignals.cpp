#include "platform/base/CloseSignals.h"

#include <windows.h>

namespace platform {
namespace {

HANDLE arrived = nullptr;
// Set once the program has closed: the console's close, log-off and
// shut-down end the process as soon as their handler returns, so it waits
// for that (within the few seconds the system gives).
HANDLE closed = nullptr;

BOOL WINAPI MarkCloseRequest(DWORD event) {
  SetEvent(arrived);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(closed, 4500);
  return TRUE;
}

}  // namespace

CloseSignals::CloseSignals() {
  arrived = arrived_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (arrived_ && closed) SetConsoleCtrlHandler(MarkCloseRequest, TRUE);
}

CloseSignals::~CloseSignals() {
  SetConsoleCtrlHandler(MarkCloseRequest, FALSE);
  if (closed) SetEvent(closed);
}

bool CloseSignals::Take() {
  return arrived_ && WaitForSingleObject(arrived_, 0) == WAIT_OBJECT_0 && ResetEvent(arrived_);
}

}  // namespace platform
