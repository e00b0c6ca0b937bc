// Recording costs on a private Xvfb: one recorded frame of the program
// (grab, fetch, write) and its parts, presenting a frame (which keeps it for
// the grab), and the ticks a second while recording.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/Main.h"
#include "capture/DIBitmap.h"
#include "platform/SysUtils.h"

namespace {

const std::string kPath = "/tmp/recording_bench_" + std::to_string(getpid()) + ".avi";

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
  for (auto _ : state) FetchDIB(MainForm->FrameBitmap->Handle(), nullptr, header.data(), bits.data(), 65536);
}
BENCHMARK(FetchFrame)->Unit(benchmark::kMicrosecond);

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

void TicksWhileRecording(benchmark::State& state) {
  double ticks = 0, seconds = 0, work = 0;
  for (auto _ : state) {
    ShownForm shown;
    int count = 0;
    auto draw = MainForm->Timer->OnTimer;
    MainForm->Timer->OnTimer = [&](TObject* sender) {
      ++count;
      const std::uint64_t start = platform::MonotonicMicroseconds();
      draw(sender);
      work += static_cast<double>(platform::MonotonicMicroseconds() - start);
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
}
BENCHMARK(TicksWhileRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
