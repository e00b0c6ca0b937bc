// Runs the real executable as a child process and drives it from outside,
// as a person at the desktop would.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path);
  // Kills the program by its process id if it still runs.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The exit status, or nothing when it is still running after the timeout.
  std::optional<int> WaitForExit(int timeoutMs);
  bool Running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Standard output of a shell command, trailing newline removed.
std::string CommandOutput(const std::string& command);

// The id of the first window with exactly this title, waiting for it; 0 if none.
unsigned long WaitForWindow(const std::string& title);

// Asks a window to close as its title bar's close button does (WM_DELETE_WINDOW).
void SendCloseCommand(unsigned long window);

}  // namespace testing_support
