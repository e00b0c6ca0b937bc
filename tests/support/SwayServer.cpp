/*
 * Starts a headless sway and a helper process that presses keys, and questions the compositor
 * through command-line tools. The base class runs sway; the constructor then waits for its IPC
 * socket, exports SWAYSOCK for swaymsg, and starts the helper last. Views are parsed from the tree
 * swaymsg prints, screenshots from grim's PPM output, and keys go to the helper over a pair of
 * pipes, one line and one answer each. SWAYSOCK belongs to the whole process, so two servers at
 * once would overwrite each other's.
 */
#include "tests/support/SwayServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/Program.h"

namespace testing_support {
namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

SwayServer::SwayServer()
    : HeadlessCompositor(kNobody,
                         [](const std::string& folder) {
                           // The temporary stream closes at the end of this statement, so the
                           // configuration is written out before the command is returned.
                           std::ofstream(folder + "/config")
                               << "xwayland disable\noutput HEADLESS-1 resolution 1024x768\n";
                           return std::vector<std::string>{"sway", "-c", folder + "/config"};
                         },
                         {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}}) {
  // The base's test by name, because this class's own Started also wants the helper, which does
  // not run yet.
  if (!HeadlessCompositor::Started()) return;
  const std::string ipc = WaitForFile("sway-ipc.", ".sock");
  if (ipc.empty()) return;
  setenv("SWAYSOCK", ipc.c_str(), 1);
  // Made before any program starts, so that its keymap is the seat's from the first key on.
  StartKeyboard();
}

SwayServer::~SwayServer() {
  if (keysPid_ > 0) {
    close(keysIn_);
    close(keysOut_);
    kill(keysPid_, SIGTERM);
    waitpid(keysPid_, nullptr, 0);
  }
  unsetenv("SWAYSOCK");
}

std::vector<SwayView> SwayServer::Views() const {
  std::vector<SwayView> views;
  // The fields are joined by tabs so that titles with spaces stay whole. The window's rectangle is
  // relative to its container's, so the two are added to get the position on the output.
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
    std::string focused, visible;
    fields >> view.x >> view.y >> view.width >> view.height >> view.pid >> focused >> visible;
    view.focused = focused == "true";
    view.visible = visible == "true";
    views.push_back(view);
  }
  return views;
}

std::optional<SwayView> SwayServer::View(const std::string& name) const {
  for (const SwayView& view : Views())
    if (view.name == name) return view;
  return std::nullopt;
}

// Each try runs swaymsg afresh; after a timeout `found` holds the last try's empty result.
std::optional<SwayView> SwayServer::WaitForView(const std::string& name) const {
  std::optional<SwayView> found;
  WaitUntil([&] { return (found = View(name)).has_value(); }, 30000);
  return found;
}

bool SwayServer::Command(const std::string& command) const {
  // The echo runs only if swaymsg exits with 0, which turns its exit status into text.
  return CommandOutput("swaymsg " + ShellWord(command) + " >/dev/null 2>&1 && echo ok") == "ok";
}

std::vector<std::uint8_t> SwayServer::Screenshot(const SwayView& view) const {
  const std::string geometry = std::to_string(view.x) + "," + std::to_string(view.y) + " " +
                               std::to_string(view.width) + "x" + std::to_string(view.height);
  const std::vector<std::uint8_t> ppm = CommandBytes("grim -t ppm -g " + ShellWord(geometry) + " -");
  // P6, width, height, maximum, then the pixels.
  std::size_t at = 0;
  // Counts the four separators that end the header's fields. For "P6", "1024 768" and "255" the
  // pixels start at byte 16. If grim printed nothing, the size test below gives an empty picture.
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
    // The copies made by dup2 lack the close-on-exec flag, so they stay open in the helper while
    // the original pipe ends close.
    dup2(in[0], 0);
    dup2(out[1], 1);
    execl(WAYLAND_KEYS, WAYLAND_KEYS, static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the child's ends closed here, the read below sees the end of the pipe if the helper dies,
  // instead of waiting forever.
  close(in[0]);
  close(out[1]);
  keysIn_ = in[1];
  keysOut_ = out[0];
  char answer[6] = {};
  if (read(keysOut_, answer, 6) == 6 && std::string(answer, 6) == "ready\n") return true;
  kill(keysPid_, SIGTERM);
  waitpid(keysPid_, nullptr, 0);
  keysPid_ = -1;
  return false;
}

// Needs a started helper. Blocks until it answers, so keys are acknowledged one at a time, in
// order.
bool SwayServer::PressKey(const std::string& key) {
  const std::string line = key + "\n";
  if (write(keysIn_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  char answer[3] = {};
  return read(keysOut_, answer, 3) == 3 && std::string(answer, 3) == "ok\n";
}

}  // namespace testing_support
