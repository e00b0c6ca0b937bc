/*
 * Starts desktop programs as child processes and waits for a sign that each one is up.
 * BackgroundProcess owns the child; DesktopManager adds a poll of the X server, and WestonXwayland
 * a poll of weston's log for the display name. StartDesktopFromEnvironment chooses the managers by
 * an environment variable and starts the compositor only once the window manager is ready.
 */
#include "tests/support/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace testing_support {
namespace {

// Asks the X server on $DISPLAY every 50 ms, for at most 10 s, until `done` says yes.
bool WaitOnDisplay(bool (*done)(Display*)) {
  // One connection serves all the tries; without a display the answer is no at once, with no
  // waiting.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool ready = false;
  for (int i = 0; i < 200 && !ready; ++i) {
    ready = done(display);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(display);
  return ready;
}

bool HasWindowManager(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  // A missing property, or one of another type, still returns Success but with a count of 0, so
  // both have to be tested.
  const bool set = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &remaining, &data) == Success &&
                   count == 1;
  if (data) XFree(data);
  return set;
}

bool HasCompositingManager(Display* display) {
  // The selection is per screen: screen 0 has _NET_WM_CM_S0.
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command) {
  // Read before the fork, since getpid() in the child would give the child's own id.
  const pid_t parent = getpid();
  pid_ = fork();
  // The parent leaves here, also when fork failed; pid_ is then -1, which the destructor passes
  // over.
  if (pid_ != 0) return;
  EndWithParent(parent);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which stay alive in the child until execvp
  // replaces it. The list must end in a null pointer.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp fails. _exit skips the exit handlers and the unflushed stdio buffers
  // that the child copied from the test.
  _exit(127);
}

BackgroundProcess::~BackgroundProcess() {
  // Without this, a pid_ of -1 would make kill signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    // WNOHANG returns 0 while the child still runs and its id once it has ended, which also reaps
    // it.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// process_ is declared before ready_ and so initialised first: the manager is already running when
// the wait begins.
DesktopManager::DesktopManager(Role role)
    : process_({role == kWindowManager ? "openbox" : "xcompmgr"}),
      ready_(WaitOnDisplay(role == kWindowManager ? HasWindowManager : HasCompositingManager)) {}

WestonXwayland::WestonXwayland() {
  char pattern[] = "/tmp/weston-test-XXXXXX";
  // On failure both strings stay empty: there is no display name, and the destructor has no
  // directory to remove.
  if (!mkdtemp(pattern)) return;  // made with mode 0700
  runtimeDir_ = pattern;
  const std::string log = runtimeDir_ + "/weston.log";
  // Weston's runtime directory is its own; the test's environment keeps its own.
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  const std::string kept = previous ? previous : "";
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  // The child takes its copy of the environment at the fork, so the variable can be put back as
  // soon as this returns.
  weston_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                                                         "--xwayland", "--socket=wayland-test",
                                                                         "--idle-time=0", "--log=" + log});
  if (previous)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  // Weston says which X display its Xwayland listens on.
  const std::regex listening("listening on display (:[0-9]+)");
  // The log is reopened and read from the start on each of up to 200 tries, 50 ms apart, so at
  // most about ten seconds pass.
  for (int i = 0; i < 200 && display_.empty(); ++i) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string all = text.str();
    if (std::regex_search(all, match, listening))
      display_ = match[1];
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

WestonXwayland::~WestonXwayland() {
  // Weston has to end first, as its log and runtime files are in the directory removed next.
  weston_.reset();
  if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_);
}

bool UnderWindowManager() {
  const char* desktop = std::getenv("TEXTURE_DEMO_TEST_DESKTOP");
  return desktop && *desktop;
}

bool StartDesktopFromEnvironment() {
  // Static, so the managers outlive this call and stop at program exit. The compositor,
  // constructed second, is destroyed first.
  static std::unique_ptr<DesktopManager> windowManager, compositor;
  if (!UnderWindowManager()) return true;
  const std::string name = std::getenv("TEXTURE_DEMO_TEST_DESKTOP");
  if (name != "openbox" && name != "openbox+xcompmgr") return false;
  windowManager = std::make_unique<DesktopManager>(DesktopManager::kWindowManager);
  if (!windowManager->Ready()) return false;
  if (name == "openbox") return true;
  compositor = std::make_unique<DesktopManager>(DesktopManager::kCompositingManager);
  return compositor->Ready();
}

}  // namespace testing_support
