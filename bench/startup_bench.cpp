// Start-up to the first frame on a private Xvfb: the program against
// glxgears, each started anew and stopped at its first glXSwapBuffers (a
// preloaded library notes the time and the CPU time it took, first_swap.c).
// With STARTUP_BENCH_WINDOW_SYSTEM=wayland, on a private headless sway
// instead, against es2gears_wayland, each stopped at its first
// eglSwapBuffers. Wall time from the fork; the CPU time as a counter. Each
// start waits for the server to have freed what the one before held, so
// that none pays for another's ending. STARTUP_BENCH_PROGRAM names another
// build's program to measure in place of this one's.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/SysUtils.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClientEndWatch.h"
#include "tests/support/Program.h"
#include "tests/support/SwayServer.h"
#include "tests/support/XvfbServer.h"

namespace {

// Waits until the server has freed what the programs that ended held.
std::function<void()> waitForEndedClients;

// Starts `program` and waits for its first frame: false where it ended
// without one, or showed none within a minute (it is ended then).
bool StartToFirstFrame(const char* program, double& wallSeconds, double& cpuSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t parent = getpid();
  const std::uint64_t start = platform::MonotonicMicroseconds();
  const pid_t child = fork();
  if (child == 0) {
    testing_support::EndWithParent(parent);
    close(fds[0]);
    setenv("LD_PRELOAD", FIRST_SWAP, 1);
    setenv("FIRST_SWAP_FD", std::to_string(fds[1]).c_str(), 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char line[64] = {};
  pollfd ready{fds[0], POLLIN, 0};
  const ssize_t got = poll(&ready, 1, 60000) == 1 ? read(fds[0], line, sizeof line - 1) : 0;
  close(fds[0]);
  if (got <= 0) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  waitForEndedClients();
  long long swapAt = 0, cpu = 0;
  if (got <= 0 || std::sscanf(line, "%lld %lld", &swapAt, &cpu) != 2) return false;
  wallSeconds = static_cast<double>(static_cast<std::uint64_t>(swapAt) - start) / 1e6;
  cpuSeconds = static_cast<double>(cpu) / 1e6;
  return true;
}

void Startup(benchmark::State& state, const char* program) {
  double cpu = 0;
  for (auto _ : state) {
    double wall = 0, used = 0;
    if (!StartToFirstFrame(program, wall, used)) {
      state.SkipWithError("no first frame");
      return;
    }
    state.SetIterationTime(wall);
    cpu += used;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace

const char* OurProgram() {
  const char* other = std::getenv("STARTUP_BENCH_PROGRAM");
  return other ? other : TEXTURE_DEMO;
}

void Register(const char* name, const char* program) {
  benchmark::RegisterBenchmark(name, Startup, program)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

int main(int argc, char** argv) {
  const char* system = std::getenv("STARTUP_BENCH_WINDOW_SYSTEM");
  if (system && std::string_view(system) == "wayland") {
    const testing_support::SwayServer sway;
    if (!sway.Started()) return std::fprintf(stderr, "sway did not start\n"), 1;
    waitForEndedClients = [&] { testing_support::WaitUntil([&] { return sway.Views().empty(); }); };
    Register("OursStartup/first_frame", OurProgram());
#ifdef ES2GEARS_WAYLAND
    Register("Es2gearsWaylandStartup/first_frame", ES2GEARS_WAYLAND);
#endif
    return RunBenchmarks(argc, argv);
  }
  const testing_support::XvfbServer server;
  testing_support::ClientEndWatch clientEnds;
  waitForEndedClients = [&] { clientEnds.WaitForEndedClients(); };
  Register("OursStartup/first_frame", OurProgram());
#ifdef GLXGEARS
  Register("GlxgearsStartup/first_frame", GLXGEARS);
#endif
  return RunBenchmarks(argc, argv);
}
