#include "tests/support/SwayServer.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/Program.h"

namespace testing_support {
namespace {

constexpr uid_t kNobody = 65534;

// The first file of the folder whose name starts with `prefix` and ends with `suffix`.
std::string FileLike(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(suffix) && name.find(".lock") == std::string::npos)
      return entry.path().string();
  }
  return "";
}

}  // namespace

SwayServer::SwayServer() {
  char folder[] = "/tmp/texture-demo-sway-XXXXXX";
  if (!mkdtemp(folder)) return;
  folder_ = folder;
  std::ofstream(folder_ + "/config") << "xwayland disable\noutput HEADLESS-1 resolution 1024x768\n";
  if (chown(folder, kNobody, kNobody) != 0) return;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    EndWithParent(parent);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("HOME", folder, 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    const std::string config = std::string(folder) + "/config";
    execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  WaitUntil(
      [&] {
        ipc_ = FileLike(folder_, "sway-ipc.", ".sock");
        const std::string socket = FileLike(folder_, "wayland-", "");
        if (!socket.empty() && !ipc_.empty()) socket_ = socket;
        return !socket_.empty() || waitpid(pid_, nullptr, WNOHANG) == pid_;
      },
      60000);
  if (socket_.empty()) return;
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", std::filesystem::path(socket_).filename().c_str(), 1);
  setenv("SWAYSOCK", ipc_.c_str(), 1);
  unsetenv("DISPLAY");
  // Made before any program starts, so that its keymap is the seat's from the first key on.
  if (!StartKeyboard()) socket_.clear();
}

SwayServer::~SwayServer() {
  if (keysPid_ > 0) {
    close(keysIn_);
    close(keysOut_);
    kill(keysPid_, SIGTERM);
    waitpid(keysPid_, nullptr, 0);
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SWAYSOCK");
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

void SwayServer::Kill(int signal) { kill(pid_, signal); }

std::vector<SwayView> SwayServer::Views() const {
  std::vector<SwayView> views;
  std::istringstream lines(CommandOutput(
      "swaymsg -t get_tree -r | jq -r '.. | objects | select(has(\"shell\")) | [.name, (.app_id // \"\"), .shell, "
      ".type, .rect.x + .window_rect.x, .rect.y + .window_rect.y, .window_rect.width, .window_rect.height, .pid, "
      ".focused] "
      "| map(tostring) | join(\"\\t\")'"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    SwayView view;
    std::string number;
    std::getline(fields, view.name, '\t');
    std::getline(fields, view.appId, '\t');
    std::getline(fields, view.shell, '\t');
    std::getline(fields, view.type, '\t');
    std::string focused;
    fields >> view.x >> view.y >> view.width >> view.height >> view.pid >> focused;
    view.focused = focused == "true";
    views.push_back(view);
  }
  return views;
}

std::optional<SwayView> SwayServer::View(const std::string& name) const {
  for (const SwayView& view : Views())
    if (view.name == name) return view;
  return std::nullopt;
}

std::optional<SwayView> SwayServer::WaitForView(const std::string& name) const {
  std::optional<SwayView> found;
  WaitUntil([&] { return (found = View(name)).has_value(); }, 30000);
  return found;
}

bool SwayServer::Command(const std::string& command) const {
  return CommandOutput("swaymsg " + ShellWord(command) + " >/dev/null 2>&1 && echo ok") == "ok";
}

std::vector<std::uint8_t> SwayServer::Screenshot(const SwayView& view) const {
  const std::string geometry = std::to_string(view.x) + "," + std::to_string(view.y) + " " +
                               std::to_string(view.width) + "x" + std::to_string(view.height);
  const std::vector<std::uint8_t> ppm = CommandBytes("grim -t ppm -g " + ShellWord(geometry) + " -");
  // P6, width, height, maximum, then the pixels.
  std::size_t at = 0;
  for (int fields = 0; fields < 4 && at < ppm.size(); ++at)
    if (ppm[at] == ' ' || ppm[at] == '\n') ++fields;
  const std::size_t size = static_cast<std::size_t>(view.width) * view.height * 3;
  if (ppm.size() < at + size) return {};
  return {ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

bool SwayServer::StartKeyboard() {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
  const pid_t parent = getpid();
  keysPid_ = fork();
  if (keysPid_ == 0) {
    EndWithParent(parent);
    dup2(in[0], 0);
    dup2(out[1], 1);
    execl(WAYLAND_KEYS, WAYLAND_KEYS, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  keysIn_ = in[1];
  keysOut_ = out[0];
  char answer[6] = {};
  return read(keysOut_, answer, 6) == 6 && std::string(answer, 6) == "ready\n";
}

bool SwayServer::PressKey(const std::string& key) {
  const std::string line = key + "\n";
  if (write(keysIn_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  char answer[3] = {};
  return read(keysOut_, answer, 3) == 3 && std::string(answer, 3) == "ok\n";
}

}  // namespace testing_support
