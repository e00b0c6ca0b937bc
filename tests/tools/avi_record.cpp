// Records frames of a known pattern with the recorder, for tests that look at
// the file from outside (ffmpeg, GStreamer) or kill the writer midway.
//   avi_record PATH WIDTH HEIGHT FRAMES [DEPTH] [FRAME_INTERVAL_MS] [FILE_SIZE_LIMIT]
// Prints "frame N" once frame N is written, "error MESSAGE count N" when a
// write fails, and "stopped N" when the recording is complete.
#ifdef _WIN32
#include <windows.h>
// shellapi.h uses the types windows.h declares.
#include <shellapi.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "capture/Checkpoints.h"
#include "capture/FileRelease.h"
#include "capture/GLRenderToVideo.h"
#include "tests/support/FramePattern.h"
#ifdef _WIN32
#include "platform/base/win32/Utf16.h"
#endif

namespace {

// The recording's path, in the recorder's UTF-8. On Windows argv holds it
// in the ANSI code page, which cannot name every file: it is taken from the
// wide command line instead.
std::string PathArgument(char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::string path = wide && count > 1 ? platform::Utf8(wide[1]) : argv[1];
  LocalFree(wide);
  return path;
#else
  return argv[1];
#endif
}

void Paint(TBitmap& bitmap, int frame) {
  // Large frames get only a sparse pattern, which is enough to tell them apart.
  const int step = bitmap.Width() * bitmap.Height() > 1000000 ? 61 : 1;
  for (int y = 0; y < bitmap.Height(); y += step)
    for (int x = 0; x < bitmap.Width(); x += step)
      bitmap.Canvas()->SetPixel(x, y, testing_support::PatternColour(x, y, frame));
  bitmap.Canvas()->SetPixel(0, 0, testing_support::PatternColour(0, 0, frame));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  const int depth = argc > 5 ? std::atoi(argv[5]) : 3;
  const int interval = argc > 6 ? std::atoi(argv[6]) : 0;
#ifndef _WIN32  // no file-size limit there
  if (argc > 7) {
    const rlim_t limit = std::strtoull(argv[7], nullptr, 10);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    // Past the limit a write fails, as in the program, instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
  }
#endif
  TBitmap bitmap;
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  TGLRenderToVideo video;
  video.FileName = PathArgument(argv);
  video.FrameRate = 24;
  video.SetColorDepth(static_cast<std::uint8_t>(depth));
  int failures = 0;
  for (int frame = 0; frame < frames && failures < 2; ++frame) {
    Paint(bitmap, frame);
    try {
      if (frame == 0)
        video.StartCapture(bitmap);
      else
        video.AddFrame(bitmap);
      std::printf("frame %d\n", frame);
    } catch (const Exception& error) {
      ++failures;
      std::printf("error %s count %d\n", error.what(), video.FrameCount);
    }
    std::fflush(stdout);
    if (interval) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
  }
  video.StopCapture();
  // As the program does at its end: the recording's last checkpoint is
  // made and what frees an old recording's space finishes.
  capture::Checkpoints::AwaitAll();
  capture::AwaitReleases();
  std::printf("stopped %d\n", video.FrameCount);
  return 0;
}
