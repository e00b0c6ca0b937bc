/*
 * Starts a program with its output piped back and drives its window through xdotool, import and
 * Xlib. RunningProgram owns one child process: ReadLine takes text from its pipe, while
 * WaitForExit alone collects its exit status, on which Running and the destructor rely. The window
 * helpers mostly run shell commands and read what they print. Since the other process changes in
 * its own time, those that wait for something poll it through WaitUntil.
 */
#include "tests/support/Program.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break gtest's names: Xlib comes after it.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/DecodedFrames.h"

namespace testing_support {

RunningProgram::RunningProgram(const std::string& path, const std::vector<std::string>& arguments, bool keepErrors) {
  int fds[2] = {-1, -1}, errorFds[2] = {-1, -1};
  if (pipe(fds) != 0 || (keepErrors && pipe(errorFds) != 0)) return;
  // Taken before the fork: in the child, getppid() could already give another process if the
  // parent had ended.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    EndWithParent(parent);
    dup2(fds[1], STDOUT_FILENO);
    if (keepErrors) dup2(errorFds[1], STDERR_FILENO);
    // The copies on the standard descriptors are enough; the originals would stay open across
    // execv. Without keepErrors the error pair is still -1 and is passed over.
    for (int fd : {fds[0], fds[1], errorFds[0], errorFds[1]})
      if (fd >= 0) close(fd);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; WaitForExit then gives 127.
    _exit(127);
  }
  // While the parent held a write end of its own, read() would not report the end of the output
  // after the child exits.
  close(fds[1]);
  output_ = fds[0];
  if (keepErrors) {
    close(errorFds[1]);
    errors_ = errorFds[0];
  }
}

RunningProgram::~RunningProgram() {
  // Running() collects a child that has already ended, so the signal cannot reach a process id the
  // system has since given to another.
  if (Running()) {
    kill(pid_, SIGKILL);
    WaitForExit(10000);
  }
  if (output_ >= 0) close(output_);
  if (errors_ >= 0) close(errors_);
}

// Reads until the pipe's write end is closed, so it blocks while the program runs. Empty when the
// errors were not kept.
std::string RunningProgram::ErrorOutput() {
  std::string text;
  char buffer[4096];
  for (ssize_t n; errors_ >= 0 && (n = read(errors_, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

void RunningProgram::Kill(int signal) { kill(pid_, signal); }

// One read may bring several lines or part of one, so pending_ carries the rest over: after
// "ab\ncd" arrives, this call returns "ab" and "cd" waits for its newline.
std::optional<std::string> RunningProgram::ReadLine() {
  for (;;) {
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool RunningProgram::Running() { return pid_ > 0 && !WaitForExit(0); }

// A child can be collected only once, so status_ keeps the result for later calls. Death by a
// signal gives 128 plus its number: SIGKILL, 9, becomes 137. A timeout of 0 looks once without
// sleeping.
std::optional<int> RunningProgram::WaitForExit(int timeoutMs) {
  WaitUntil(
      [&] {
        int status = 0;
        if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
          status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_.has_value();
      },
      timeoutMs);
  return status_;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  // A line longer than the buffer arrives in pieces that are joined here. Each piece is appended
  // as a C string, up to its first null byte, so binary output needs CommandBytes.
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

std::vector<std::uint8_t> CommandBytes(const std::string& command) {
  std::vector<std::uint8_t> output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<std::uint8_t, 65536> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  pclose(pipe);
  return output;
}

// With "Width: 640" and the field "Width", the number is read from just after the colon; atoi
// skips the spaces and gives 640.
int XwininfoField(const std::string& xwininfo, const std::string& field) {
  const std::size_t at = xwininfo.find(field + ":");
  return at == std::string::npos ? -1 : std::atoi(xwininfo.c_str() + at + field.size() + 1);
}

unsigned long WaitForWindow(const std::string& title) {
  // xdotool ends at an X error, as when a window it looks at is destroyed
  // meanwhile: search again until the deadline.
  std::string id;
  WaitUntil(
      [&] {
        // The title goes into a regular expression inside single quotes, so it must hold neither a
        // quote nor characters special to the expression.
        id = CommandOutput("timeout 20 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n1");
        return !id.empty();
      },
      20000);
  return id.empty() ? 0 : std::stoul(id);
}

void PressKeys(unsigned long window, const std::string& keys) {
  CommandOutput("xdotool windowfocus --sync " + std::to_string(window) + " key " + keys);
}

void SendCloseCommand(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Closing also flushes the connection's queue, without which the event might not leave this
  // process.
  XCloseDisplay(display);
}

}  // namespace testing_support

namespace testing_support {

std::string ShellWord(const std::string& path) {
  std::string word = "'";
  // A quote ends the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::vector<std::uint8_t> Screenshot(unsigned long window) {
  return CommandBytes("import -window " + std::to_string(window) + " -depth 8 rgb:- 2>/dev/null");
}

std::vector<std::uint8_t> WaitForDrawnPicture(unsigned long window) {
  std::vector<std::uint8_t> shot;
  WaitUntil([&] { return LitPixels(shot = Screenshot(window)) > 2000; });
  return shot;
}

std::string RequiredPath(const char* variable) {
  const char* path = std::getenv(variable);
  // ADD_FAILURE does not end the test; the caller goes on with an empty path.
  if (!path || !*path) ADD_FAILURE() << "set " << variable;
  return path ? path : "";
}

unsigned long WaitForDrawnWindow() {
  const unsigned long window = WaitForWindow("TTexture demo");
  if (window) WaitForDrawnPicture(window);
  return window;
}

std::string Caption(unsigned long window) { return CommandOutput("xdotool getwindowname " + std::to_string(window)); }

bool CaptionBecomes(unsigned long window, const std::string& caption) {
  return WaitUntil([&] { return Caption(window) == caption; });
}

bool RecordFrames(unsigned long window, const std::string& path, int frames) {
  PressKeys(window, "F1");
  return CaptionBecomes(window, "Capture in progress...") && WaitForMoreFrames(path, frames);
}

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The condition is asked before the clock, so it is tried at least once even with a limit of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testing_support
