// A private headless Wayland compositor for tests, in a runtime folder of
// its own, with no X server: started as a process of the test's, stopped by
// its process id (and killed with the test process however that ends).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class HeadlessCompositor {
 public:
  bool Started() const { return !socket_.empty(); }
  void Kill(int signal);
  const std::string& Folder() const { return folder_; }

 protected:
  // Makes the folder (owned by `user`), then runs the command `command`
  // gives for it, as `user`, with XDG_RUNTIME_DIR and HOME the folder and
  // `environment` set; once it listens on a socket there, points
  // WAYLAND_DISPLAY at it and unsets DISPLAY.
  HeadlessCompositor(uid_t user, const std::function<std::vector<std::string>(const std::string& folder)>& command,
                     const std::vector<std::pair<const char*, const char*>>& environment);
  ~HeadlessCompositor();
  HeadlessCompositor(const HeadlessCompositor&) = delete;
  HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

  // A file of the folder whose name starts with `prefix` and ends with
  // `suffix` (no lock file), once there is one: its path, or "".
  std::string WaitForFile(const std::string& prefix, const std::string& suffix);
  void Stop();

 private:
  // Whether the compositor has ended (then it is reaped).
  bool Ended();

  pid_t pid_ = -1;
  std::string folder_, socket_;
};

}  // namespace testing_support
