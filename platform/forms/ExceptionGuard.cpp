/*
 * Runs a handler so that its exception ends in an error box titled with the executable's name and
 * does not reach the caller.
 */
#include "platform/forms/ExceptionGuard.h"

#include <cstring>
#include <exception>
#include <string>

#include "platform/base/SysUtils.h"
#include "platform/forms/WindowSystem.h"

namespace platform {
namespace {

// The executable's name, as the application's title: without ".exe" on Windows.
std::string ProgramTitle() {
  const std::string path = ExePath();
  std::string name = path.substr(path.find_last_of("/\\") + 1);
#ifdef _WIN32
  // The length test keeps the pointer inside the string and leaves a bare ".exe" alone; "Demo.EXE"
  // becomes "Demo".
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
#endif
  return name;
}

void ShowException(const char* message) { ShowErrorBox(message, ProgramTitle().c_str()); }

}  // namespace

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    // A thrown value not derived from std::exception has no message to read.
    ShowException("Unknown exception");
  }
}

}  // namespace platform
