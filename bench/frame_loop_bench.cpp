// The frame loop of the program on a private Xvfb with Mesa's software
// renderer: frames presented a second over five seconds, and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/Main.h"
#include "platform/base/SysUtils.h"

namespace {

void FrameLoop(benchmark::State& state) {
  double frames = 0, seconds = 0;
  for (auto _ : state) {
    TApplication application;
    application.CreateForm(MainForm);
    MainForm->Show();
    int ticks = 0;
    auto draw = MainForm->Timer->OnTimer;
    MainForm->Timer->OnTimer = [&](TObject* sender) {
      ++ticks;
      draw(sender);
    };
    const std::uint64_t start = platform::MonotonicMilliseconds();
    application.RunUntil(start + 5000);
    seconds += static_cast<double>(platform::MonotonicMilliseconds() - start) / 1000.0;
    frames += ticks;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["frames_per_second"] = frames / seconds;
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(FrameLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
