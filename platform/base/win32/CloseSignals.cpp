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

struct CloseSignals::Handlers {
  HANDLE arrived = nullptr;  // an event the console handler sets
};

CloseSignals::CloseSignals() : handlers_(std::make_unique<Handlers>()) {
  arrived = handlers_->arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (handlers_->arrived && closed) SetConsoleCtrlHandler(MarkCloseRequest, TRUE);
}

CloseSignals::~CloseSignals() {
  SetConsoleCtrlHandler(MarkCloseRequest, FALSE);
  if (closed) SetEvent(closed);
}

std::intptr_t CloseSignals::Waitable() const { return reinterpret_cast<std::intptr_t>(handlers_->arrived); }

bool CloseSignals::Take() {
  const HANDLE event = handlers_->arrived;
  return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0 && ResetEvent(event);
}

}  // namespace platform
