#include "platform/forms/ExceptionGuard.h"

#include <exception>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/winapi/MessageBox.h"

namespace platform {
namespace {

std::string ProgramTitle() {
  const std::string path = ExePath();
  return path.substr(path.rfind('/') + 1);
}

void ShowException(const char* message) { MessageBoxA(nullptr, message, ProgramTitle().c_str(), MB_OK | MB_ICONERROR); }

}  // namespace

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

}  // namespace platform
