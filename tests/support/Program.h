// Runs the real executable as a child process and drives it from outside,
// as a person at the desktop would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class RunningProgram {
 public:
  // Starts the program with the arguments; its standard output can be read
  // line by line, and its standard error kept for ErrorOutput when asked.
  explicit RunningProgram(const std::string& path, const std::vector<std::string>& arguments = {},
                          bool keepErrors = false);
  // Kills the program by its process id if it still runs.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The exit status, or nothing when it is still running after the timeout.
  std::optional<int> WaitForExit(int timeoutMs);
  bool Running();
  // The next line of its output, without the newline; nothing at its end.
  std::optional<std::string> ReadLine();
  void Kill(int signal);
  pid_t Pid() const { return pid_; }
  // What it wrote on standard error, once it has ended.
  std::string ErrorOutput();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

// The path an environment variable gives; a failure of the test naming the
// variable where it is unset.
std::string RequiredPath(const char* variable);

// Standard output of a shell command, trailing newline removed.
std::string CommandOutput(const std::string& command);
// Standard output of a shell command, byte for byte.
std::vector<std::uint8_t> CommandBytes(const std::string& command);

// A number of xwininfo's output ("Width", "Absolute upper-left X", ...); -1 when absent.
int XwininfoField(const std::string& xwininfo, const std::string& field);

// The id of the first window with exactly this title, waiting for it; 0 if
// none comes within 20 s. A window that vanishes while the search looks at
// it does not end the search.
unsigned long WaitForWindow(const std::string& title);

// Gives the window the input focus, waiting until it has it, then presses the
// keys (xdotool's names, separated by spaces): a key sent to a window that is
// not yet viewable or focused would be lost.
void PressKeys(unsigned long window, const std::string& keys);

// Asks a window to close as its title bar's close button does (WM_DELETE_WINDOW).
void SendCloseCommand(unsigned long window);

// A path as one shell word: in single quotes, each ' written '\''.
std::string ShellWord(const std::string& path);

// What the window shows, as R, G, B bytes, top row first.
std::vector<std::uint8_t> Screenshot(unsigned long window);
// What the window shows once it shows a drawn cube (more than 2000 lit
// pixels): the program has presented a frame. The last picture taken if it
// never does within 10 s.
std::vector<std::uint8_t> WaitForDrawnPicture(unsigned long window);

// The program's window, captioned "TTexture demo", once it shows a drawn
// cube; 0 when none comes.
unsigned long WaitForDrawnWindow();
// The window's caption, and whether it becomes `caption` within 10 s.
std::string Caption(unsigned long window);
bool CaptionBecomes(unsigned long window, const std::string& caption);
// F1 to the program's window, then `frames` frames more in the recording
// at `path` once it says it records.
bool RecordFrames(unsigned long window, const std::string& path, int frames);

// Asks `done` again and again until it holds; false when it still does not
// after `limitMs`. For conditions that only other processes change.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000);

}  // namespace testing_support
