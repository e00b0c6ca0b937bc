// Records frames of a known pattern with the recorder, for tests that look at
// the file from outside (ffmpeg, GStreamer) or kill the writer midway.
//   avi_record PATH WIDTH HEIGHT FRAMES [DEPTH] [FRAME_INTERVAL_MS] [FILE_SIZE_LIMIT]
// Prints "frame N" once frame N is written, "error MESSAGE count N" when a
// write fails, and "stopped N" when the recording is complete.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "capture/FileRelease.h"
#include "capture/GLRenderToVideo.h"
#include "tests/support/FramePattern.h"

namespace {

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
  video.FileName = argv[1];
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
  // As the program does at its end: what frees an old recording's space finishes.
  capture::AwaitReleases();
  std::printf("stopped %d\n", video.FrameCount);
  return 0;
}
