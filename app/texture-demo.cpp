// Program entry: the binding units first, then the application and its form.
#ifndef _WIN32
#include <malloc.h>
#include <signal.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/WindowIcon.h"
#include "capture/Checkpoints.h"
#include "capture/FileRelease.h"
#include "glbinding/Startup.h"
#include "platform/base/RecordingPlace.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/WindowSystem.h"
#include "platform/winapi/MessageBox.h"

namespace {

// Where the window opens, or why it cannot.
std::string WindowSystemSentence() {
  const std::string system = platform::WindowSystemInUse();
  return system.empty() ? "The window cannot open: " + platform::NoDisplayReason() + ".\n"
                        : "The window opens on " + system + ".\n";
}

std::string Usage() {
  return "Usage: texture-demo [-h | --help | --version]\n"
         "A cube carrying a picture on every face turns in a 320 x 240 OpenGL window.\n"
         "\n"
         "  F1   start recording what the window shows into an AVI video; F1 again stops\n"
         "  Esc  close the program\n"
         "\n"
         "An installed program records into test.avi in your videos folder; a build, or\n"
         "a copy of the program's folder, records beside the program where you may\n"
         "write there. F1 now records into " +
         platform::RecordingPlaceFor(platform::ExeDirectory() + "test.avi") + "\n" + WindowSystemSentence();
}

// The icon the window shows, as the build drew it.
std::vector<TIconImage> ProgramIcon() {
  std::vector<TIconImage> images;
  for (const WindowIconImage& image : kWindowIcon)
    images.push_back({.size = image.size,
                      .pixels = {image.pixels, image.pixels + static_cast<std::size_t>(image.size) * image.size}});
  return images;
}

// Prints an answer or a complaint; where the program has nowhere to print
// (started on Windows from a shortcut rather than a console), shows it in a
// box. An answer that could not be written is a failure, as for any command.
int Say(const std::string& text, int status) {
  if (!platform::StandardOutputAvailable()) {
    MessageBoxA(nullptr, text.c_str(), "texture-demo", status == 0 ? MB_OK : MB_ICONERROR);
    return status;
  }
  FILE* const stream = status == 0 ? stdout : stderr;
  if (std::fputs(text.c_str(), stream) < 0 || std::fflush(stream) != 0 || std::ferror(stream)) {
    std::fprintf(stderr, "texture-demo: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }
bool IsOption(const std::string& argument) { return IsHelp(argument) || argument == "--version"; }

// The exit status that answers the command's arguments, or -1 where there
// are none and the window opens.
int AnswerArguments(int argc, char** argv) {
  if (argc < 2) return -1;
  const auto unexpected = [](const char* argument) {
    return Say(std::string("texture-demo: unexpected argument '") + argument + "' (try --help)\n", 2);
  };
  for (int i = 1; i < argc; ++i)
    if (!IsOption(argv[i])) return unexpected(argv[i]);
  if (argc > 2) return unexpected(argv[2]);  // one option at a time
  return Say(IsHelp(argv[1]) ? Usage() : std::string("texture-demo ") + TEXTURE_DEMO_VERSION + "\n", 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answer = AnswerArguments(argc, argv); answer >= 0) return answer;
#ifndef _WIN32
  // A recording that meets a file-size limit fails its write instead of
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
#endif
  gl::InitializeBindingUnits();
  // Without a display there is no window to show and no way to close one.
  if (!platform::DisplayAvailable()) {
    std::fprintf(stderr, "texture-demo: %s\n", platform::NoDisplayReason().c_str());
    return 1;
  }
  {
    TApplication application;
    application.Initialize();
    application.SetIcon(ProgramIcon());
    application.CreateForm(MainForm);
#ifndef _WIN32
    // From here on, blocks of 128 KiB and more (a recording's frame buffers)
    // are mapped and unmapped whole rather than taken from the heap, so that
    // a long session's recordings do not leave the heap ever larger and
    // fragmented. Not before: the GL driver's start-up takes and frees such
    // blocks many times over, and mapping each anew would slow it markedly.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    application.Run();
  }
  // The window is gone: the recording's last checkpoint is made, and what
  // frees a replaced recording's space (the old bytes of one recorded over
  // in place) finishes, before the process ends.
  capture::Checkpoints::AwaitAll();
  capture::AwaitReleases();
  return 0;
}
