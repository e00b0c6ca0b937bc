// Recording costs on a private Xvfb: one recorded frame of the program
// (grab, fetch, write) and its parts, a recorded frame against its floor (at
// 320 x 240 and 1920 x 1080), presenting a frame (which keeps it for
// the grab), the ticks a second while recording, and the longest pause of
// the frame loop at F1 over a large old file and at the stop of a long
// recording.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/Main.h"
#include "capture/Checkpoints.h"
#include "capture/DIBitmap.h"
#include "capture/FileRelease.h"
#include "capture/GLRenderToVideo.h"
#include "glbinding/OpenGLTable.h"
#include "platform/base/SysUtils.h"

namespace {

// In /tmp, or in the folder $RECORDING_BENCH_DIR names (another file system).
const std::string kPath =
    std::string(std::getenv("RECORDING_BENCH_DIR") ? std::getenv("RECORDING_BENCH_DIR") : "/tmp") +
    "/recording_bench_" + std::to_string(getpid()) + ".avi";

// The program's form on screen, drawn once.
struct ShownForm {
  ShownForm() {
    application.CreateForm(MainForm);
    MainForm->Video->FileName = kPath;
    MainForm->Show();
    application.RunUntil(platform::MonotonicMilliseconds() + 300);
  }
  ~ShownForm() { std::filesystem::remove(kPath); }
  TApplication application;
};

void GrabFrame(benchmark::State& state) {
  ShownForm shown;
  for (auto _ : state) MainForm->GrabFrame(*MainForm->FrameBitmap);
}
BENCHMARK(GrabFrame)->Unit(benchmark::kMicrosecond);

// Presenting a frame, which keeps its pixels for the grab.
void PresentFrame(benchmark::State& state) {
  ShownForm shown;
  for (auto _ : state) MainForm->OpenGL->SwapBuffers();
}
BENCHMARK(PresentFrame)->Unit(benchmark::kMicrosecond);

void FetchFrame(benchmark::State& state) {
  ShownForm shown;
  std::int32_t headerSize = 0;
  std::uint32_t imageSize = 0;
  GetDIBBufferSizes(MainForm->FrameBitmap->Handle(), headerSize, imageSize, 65536);
  std::vector<std::uint8_t> header(static_cast<std::size_t>(headerSize)), bits(imageSize);
  for (auto _ : state)
    benchmark::DoNotOptimize(FetchDIB(MainForm->FrameBitmap->Handle(), nullptr, header.data(), bits.data(), 65536));
}
BENCHMARK(FetchFrame)->Unit(benchmark::kMicrosecond);

// Grabbing the frame kept at the last swap and fetching it as a DIB: what a
// recorded frame costs the processor besides the read-back and the write.
void GrabAndFetchKeptFrame(benchmark::State& state) {
  ShownForm shown;
  MainForm->GrabFrame(*MainForm->FrameBitmap);
  MainForm->OpenGL->SwapBuffers();  // keeps the frame the grab asked for
  std::int32_t headerSize = 0;
  std::uint32_t imageSize = 0;
  GetDIBBufferSizes(MainForm->FrameBitmap->Handle(), headerSize, imageSize, 16777216);
  std::vector<std::uint8_t> header(static_cast<std::size_t>(headerSize)), bits(imageSize);
  for (auto _ : state) {
    MainForm->GrabFrame(*MainForm->FrameBitmap);
    benchmark::DoNotOptimize(FetchDIB(MainForm->FrameBitmap->Handle(), nullptr, header.data(), bits.data(), 16777216));
  }
}
BENCHMARK(GrabAndFetchKeptFrame)->Unit(benchmark::kMicrosecond);

// One recorded frame as the frame loop makes it: grab, fetch and write.
void RecordedFrame(benchmark::State& state) {
  ShownForm shown;
  MainForm->DoKeyDown(VK_F1, 0);
  for (auto _ : state) {
    MainForm->GrabFrame(*MainForm->FrameBitmap);
    MainForm->Video->AddFrame(*MainForm->FrameBitmap);
  }
  MainForm->DoKeyDown(VK_F1, 0);
}
// A bounded run: ten seconds' worth of frames, as the page cache takes them.
BENCHMARK(RecordedFrame)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// A recorded frame of the program as the frame loop makes it, swap
// included: the frame kept before the swap, grabbed into the capture
// bitmap, fetched as a DIB and written.
void OursRecordedFrame(benchmark::State& state) {
  ShownForm shown;
  MainForm->DoKeyDown(VK_F1, 0);
  for (auto _ : state) {
    MainForm->OpenGL->SwapBuffers();
    MainForm->GrabFrame(*MainForm->FrameBitmap);
    MainForm->Video->AddFrame(*MainForm->FrameBitmap);
  }
  MainForm->DoKeyDown(VK_F1, 0);
}
BENCHMARK(OursRecordedFrame)->Name("OursRecordedFrame/320x240")->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Its floor: the back buffer read back in the recording's own layout (B, G,
// R, bottom row first, rows of whole 4-byte words) straight into the frame's
// block, the swap, and one write of the block.
void FloorRecordedFrame(benchmark::State& state) {
  ShownForm shown;
  const int width = MainForm->ClientWidth(), height = MainForm->ClientHeight();
  std::vector<std::uint8_t> block(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * static_cast<std::size_t>(height));
  constexpr GLenum kBgr = 0x80E0;  // GL_BGR (OpenGL 1.2)
  const int fd = open(kPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  for (auto _ : state) {
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::glReadPixels(0, 0, width, height, kBgr, GL_UNSIGNED_BYTE, block.data());
    MainForm->OpenGL->SwapBuffers();
    benchmark::DoNotOptimize(write(fd, block.data(), block.size()));
  }
  close(fd);
}
BENCHMARK(FloorRecordedFrame)->Name("FloorRecordedFrame/320x240")->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A recorded 1920 x 1080 frame, which the program's window cannot show: the
// recorder's part as the recorder tool makes it, the capture bitmap fetched
// as a DIB into the frame's block and written.
void OursRecordedFullHdFrame(benchmark::State& state) {
  TBitmap bitmap;
  bitmap.SetWidth(1920);
  bitmap.SetHeight(1080);
  TGLRenderToVideo video;
  video.FileName = kPath;
  video.FrameRate = 24;
  video.StartCapture(bitmap);
  for (auto _ : state) video.AddFrame(bitmap);
  video.StopCapture();
  capture::Checkpoints::AwaitAll();
  capture::AwaitReleases();
  std::filesystem::remove(kPath);
}
BENCHMARK(OursRecordedFullHdFrame)->Name("OursRecordedFrame/1920x1080")->Iterations(30)->Unit(benchmark::kMicrosecond);

// Its floor: the frame's bytes copied once into the block in their final
// layout, and one write of the block.
void FloorRecordedFullHdFrame(benchmark::State& state) {
  const std::size_t bytes = std::size_t{1920} * 3 * 1080;
  std::vector<std::uint8_t> picture(bytes, 0x5A), block(bytes);
  const int fd = open(kPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  for (auto _ : state) {
    std::memcpy(block.data(), picture.data(), bytes);
    benchmark::DoNotOptimize(write(fd, block.data(), block.size()));
  }
  close(fd);
  std::filesystem::remove(kPath);
}
BENCHMARK(FloorRecordedFullHdFrame)
    ->Name("FloorRecordedFrame/1920x1080")
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

// Five seconds of recording: the ticks a second, the work of one tick, and
// the longest time between two presented frames.
void TicksWhileRecording(benchmark::State& state) {
  double ticks = 0, seconds = 0, work = 0;
  std::uint64_t longestGap = 0;
  for (auto _ : state) {
    ShownForm shown;
    int count = 0;
    std::uint64_t lastPresented = 0;
    auto draw = MainForm->Timer->OnTimer;
    MainForm->Timer->OnTimer = [&](TObject* sender) {
      ++count;
      const std::uint64_t start = platform::MonotonicMicroseconds();
      draw(sender);
      const std::uint64_t presented = platform::MonotonicMicroseconds();
      work += static_cast<double>(presented - start);
      if (lastPresented != 0) longestGap = std::max(longestGap, presented - lastPresented);
      lastPresented = presented;
    };
    MainForm->DoKeyDown(VK_F1, 0);
    const std::uint64_t start = platform::MonotonicMilliseconds();
    shown.application.RunUntil(start + 5000);
    seconds += static_cast<double>(platform::MonotonicMilliseconds() - start) / 1000.0;
    ticks += count;
    MainForm->DoKeyDown(VK_F1, 0);
  }
  state.counters["ticks_per_second"] = ticks / seconds;
  state.counters["work_per_tick_ms"] = work / ticks / 1000.0;
  state.counters["longest_gap_ms"] = static_cast<double>(longestGap) / 1000.0;
}
BENCHMARK(TicksWhileRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The presentation times of the form's frames, in microseconds.
struct PresentedFrames {
  explicit PresentedFrames(TMainForm& form) : draw(form.Timer->OnTimer) {
    form.Timer->OnTimer = [this](TObject* sender) {
      draw(sender);
      times.push_back(platform::MonotonicMicroseconds());
    };
  }
  // The longest time between two frames presented from `since` on.
  double LongestGapSeconds(std::uint64_t since) const {
    std::uint64_t longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
      if (times[i - 1] >= since) longest = std::max(longest, times[i] - times[i - 1]);
    return static_cast<double>(longest) / 1e6;
  }
  TNotifyEvent draw;
  std::vector<std::uint64_t> times;
};

// An old recording of `bytes` on the disk, written out and not in the page cache's dirty pages.
void WriteOldFile(const std::string& path, std::uint64_t bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::vector<char> block(8 << 20, 0x5A);
  for (std::uint64_t written = 0; written < bytes; written += block.size())
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
  fsync(fd);
  close(fd);
}

// Runs the frame loop, then `step`, then the loop again for two seconds (as
// long as an old file's cutting takes at one step a frame); the time of each
// repetition is the longest gap between two presented frames around `step`.
template <class Prepare, class Step>
void LongestGapAround(benchmark::State& state, Prepare prepare, Step step) {
  for (auto _ : state) {
    ShownForm shown;
    PresentedFrames frames(*MainForm);
    prepare();
    shown.application.RunUntil(platform::MonotonicMilliseconds() + 200);
    const std::uint64_t since = platform::MonotonicMicroseconds() - 50000;
    step();
    shown.application.RunUntil(platform::MonotonicMilliseconds() + 2000);
    state.SetIterationTime(frames.LongestGapSeconds(since));
    if (MainForm->Capturing) MainForm->DoKeyDown(VK_F1, 0);
    // What ends and frees this repetition's files ends before the next begins.
    capture::Checkpoints::AwaitAll();
    capture::AwaitReleases();
  }
}

constexpr std::uint64_t kLargeFile = 1300ull << 20;

void LongestGapAtF1OverALargeOldFile(benchmark::State& state) {
  LongestGapAround(
      state, [] { WriteOldFile(kPath, kLargeFile); }, [] { MainForm->DoKeyDown(VK_F1, 0); });
}

// The same file with a second name, which keeps its inode: it is recorded
// over in place.
void LongestGapAtF1OverALargeOldFileWithASecondName(benchmark::State& state) {
  const std::string secondName = std::string(kPath) + ".kept";
  // A file system without hard links (exFAT) cannot give the file one.
  std::error_code error;
  WriteOldFile(kPath, 0);
  std::filesystem::create_hard_link(kPath, secondName, error);
  std::filesystem::remove(secondName);
  std::filesystem::remove(kPath);
  if (error) {
    state.SkipWithError(("no second name here: " + error.message()).c_str());
    return;
  }
  LongestGapAround(
      state,
      [&] {
        std::filesystem::remove(secondName);
        WriteOldFile(kPath, kLargeFile);
        std::filesystem::create_hard_link(kPath, secondName);
      },
      [] { MainForm->DoKeyDown(VK_F1, 0); });
  std::filesystem::remove(secondName);
}

// F1 over the program's own large recording, made just before (whose pages
// a FUSE file system would otherwise drop at the next open).
void LongestGapAtF1OverItsOwnLargeRecording(benchmark::State& state) {
  LongestGapAround(
      state,
      [] {
        MainForm->DoKeyDown(VK_F1, 0);
        for (std::uint64_t written = 0; written < kLargeFile; written += 320 * 240 * 3)
          MainForm->Video->AddFrame(*MainForm->FrameBitmap);
        MainForm->DoKeyDown(VK_F1, 0);
        // A user's moment before the next F1.
        capture::Checkpoints::AwaitAll();
        capture::AwaitReleases();
      },
      [] { MainForm->DoKeyDown(VK_F1, 0); });
}

void LongestGapAtTheStopOfARecordingPastOneGibibyte(benchmark::State& state) {
  LongestGapAround(
      state,
      [] {
        MainForm->DoKeyDown(VK_F1, 0);
        // Frames as fast as they can be written, to pass 1 GiB in seconds.
        const std::uint64_t frameBytes = 320 * 240 * 3;
        for (std::uint64_t written = 0; written < (1ull << 30) + kLargeFile / 8; written += frameBytes)
          MainForm->Video->AddFrame(*MainForm->FrameBitmap);
      },
      [] { MainForm->DoKeyDown(VK_F1, 0); });
}

double Worst(const std::vector<double>& gaps) { return *std::max_element(gaps.begin(), gaps.end()); }

// Five runs of one gap each, timed by hand, reported with the worst.
void FiveGaps(benchmark::internal::Benchmark* gaps) {
  gaps->Iterations(1)
      ->Repetitions(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("worst", Worst)
      ->ReportAggregatesOnly(true);
}
BENCHMARK(LongestGapAtF1OverALargeOldFile)->Apply(FiveGaps);
BENCHMARK(LongestGapAtF1OverALargeOldFileWithASecondName)->Apply(FiveGaps);
BENCHMARK(LongestGapAtF1OverItsOwnLargeRecording)->Apply(FiveGaps);
BENCHMARK(LongestGapAtTheStopOfARecordingPastOneGibibyte)->Apply(FiveGaps);

}  // namespace
