/*
 * Runs a Wayland compositor as a child process, under a given user and in a temporary folder that
 * is its runtime directory and home. The constructor forks it, waits for its socket to appear in
 * the folder, and only then points this process's environment at it. Stop, Kill and Ended share
 * pid_, which goes to -1 once the child has been reaped.
 */
#include "tests/support/HeadlessCompositor.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ChildProcess.h"
#include "tests/support/Program.h"

namespace testing_support {

HeadlessCompositor::HeadlessCompositor(
    uid_t user, const std::function<std::vector<std::string>(const std::string& folder)>& command,
    const std::vector<std::pair<const char*, const char*>>& environment) {
  char folder[] = "/tmp/texture-demo-wayland-XXXXXX";
  if (!mkdtemp(folder)) return;
  folder_ = folder;
  const std::vector<std::string> arguments = command(folder_);
  // Done before the fork, so the folder is the user's when the compositor starts to make files
  // there.
  if (chown(folder, user, user) != 0) return;
  // Taken here because getpid in the child would give the child's own id.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    EndWithParent(parent);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("HOME", folder, 1);
    for (const auto& [name, value] : environment) setenv(name, value, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // What it says goes to a log in its folder, not into the test's output.
    const int log =
        open((std::string(folder) + "/compositor.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) dup2(log, STDOUT_FILENO), dup2(log, STDERR_FILENO);
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (user != getuid() && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers copied from the test.
    _exit(127);
  }
  const std::string socket = WaitForFile("wayland-", "");
  if (socket.empty()) return;
  socket_ = socket;
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", std::filesystem::path(socket_).filename().c_str(), 1);
  unsetenv("DISPLAY");
}

HeadlessCompositor::~HeadlessCompositor() {
  Stop();
  unsetenv("WAYLAND_DISPLAY");
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

void HeadlessCompositor::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void HeadlessCompositor::Kill(int signal) {
  // Guarded because kill with -1 would signal every process it may. The child is not reaped here;
  // Ended or Stop does that.
  if (pid_ > 0) kill(pid_, signal);
}

bool HeadlessCompositor::Ended() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
  return pid_ <= 0;
}

std::string HeadlessCompositor::WaitForFile(const std::string& prefix, const std::string& suffix) {
  std::string found;
  WaitUntil(
      [&] {
        std::error_code error;
        // The error code keeps an unreadable folder from throwing; it just yields no entries.
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
          const std::string name = entry.path().filename().string();
          if (name.starts_with(prefix) && name.ends_with(suffix) && !name.ends_with(".lock"))
            found = entry.path().string();
        }
        // A compositor that has ended makes no more files.
        return !found.empty() || Ended();
      },
      60000);
  return found;
}

}  // namespace testing_support
