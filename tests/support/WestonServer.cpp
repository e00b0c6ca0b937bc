#include "tests/support/WestonServer.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Program.h"

namespace testing_support {
namespace {

// The height of the panel weston's desktop shell draws along the top.
constexpr int kPanel = 32;

}  // namespace

WestonServer::WestonServer()
    : HeadlessCompositor(getuid(),
                         [](const std::string&) {
                           // --debug offers the screenshot protocol; the GL renderer draws as any desktop does.
                           return std::vector<std::string>{"weston",
                                                           "--backend=headless-backend.so",
                                                           "--use-gl",
                                                           "--debug",
                                                           "--idle-time=0",
                                                           "--socket=wayland-1",
                                                           "--width=" + std::to_string(kWidth),
                                                           "--height=" + std::to_string(kHeight)};
                         },
                         {}) {}

std::vector<std::uint8_t> WestonServer::Screenshot() {
  // weston-screenshooter writes its PNG into the folder it runs in.
  if (CommandOutput("cd " + ShellWord(Folder()) + " && weston-screenshooter >/dev/null 2>&1 && echo ok") != "ok")
    return {};
  const std::string picture = WaitForFile("wayland-screenshot-", ".png");
  if (picture.empty()) return {};
  const std::string crop =
      std::to_string(kWidth) + "x" + std::to_string(kHeight - kPanel) + "+0+" + std::to_string(kPanel);
  std::vector<std::uint8_t> pixels =
      CommandBytes("convert " + ShellWord(picture) + " -crop " + crop + " -depth 8 rgb:- 2>/dev/null");
  std::filesystem::remove(picture);
  return pixels;
}

}  // namespace testing_support
