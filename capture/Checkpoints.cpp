#include "capture/Checkpoints.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "capture/FileRelease.h"
#include "capture/WorkCount.h"

namespace capture {

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::mutex>;

struct Checkpoints::State {
  std::mutex mutex;
  std::condition_variable wake;       // for the worker: frames listed, a job, the turn back, the end
  std::condition_variable firstMade;  // for the writer
  std::function<bool()> sync;
  bool holdFirst = false;
  bool held = false;    // the worker waits for Release
  bool listed = false;  // frames listed since the last checkpoint began
  std::vector<std::function<void()>> jobs;
  First first = First::kPending;
  bool synced = false;            // a checkpoint was made; `lastStart` is its start
  Clock::time_point lastStart{};  // of the last checkpoint
  bool finishing = false;
  std::function<void()> last;
  bool onWorker = false;           // a thread of its own makes the checkpoints
  std::uint64_t points = 0;        // handed out
  std::uint64_t durablePoint = 0;  // the last a checkpoint made durable
};

namespace {

// The workers whose recordings have ended, until their last checkpoint is
// made. Never destroyed: a worker may still run while the process exits.
WorkCount& Endings() {
  static auto* ending = new WorkCount;
  return *ending;
}

// Runs the jobs handed over, unlocked meanwhile.
void RunJobs(Checkpoints::State& state, Lock& hold) {
  std::vector<std::function<void()>> jobs = std::move(state.jobs);
  state.jobs.clear();
  hold.unlock();
  for (const auto& job : jobs) job();
  hold.lock();
}

// One checkpoint: the jobs handed over, then the sync; the first one's
// outcome is told to the writer.
bool MakeCheckpoint(Checkpoints::State& state, Lock& hold) {
  RunJobs(state, hold);
  state.listed = false;
  state.lastStart = Clock::now();
  state.synced = true;
  const std::uint64_t covered = state.points;
  hold.unlock();
  const bool synced = state.sync();
  hold.lock();
  if (synced) state.durablePoint = std::max(state.durablePoint, covered);
  if (state.first == Checkpoints::First::kPending) {
    state.first = synced ? Checkpoints::First::kSynced : Checkpoints::First::kFailed;
    state.held = state.holdFirst && !state.finishing;
    state.firstMade.notify_all();
  }
  return synced;
}

// Whether the worker has something to do now.
bool Wanted(const Checkpoints::State& state) {
  return state.finishing || (!state.held && (state.listed || !state.jobs.empty()));
}

void Work(const std::shared_ptr<Checkpoints::State>& state) {
  Lock hold(state->mutex);
  for (;;) {
    state->wake.wait(hold, [&] { return Wanted(*state); });
    // Checkpoints after the first are kPeriod apart at the least; a job or the end comes at once.
    if (state->synced && state->jobs.empty())
      state->wake.wait_until(hold, state->lastStart + Checkpoints::kPeriod, [&] { return state->finishing; });
    if (!state->finishing) {
      MakeCheckpoint(*state, hold);
      continue;
    }
    RunJobs(*state, hold);
    const std::function<void()> last = std::move(state->last);
    hold.unlock();
    if (last) last();
    break;
  }
  Endings().End();
}

}  // namespace

Checkpoints::Checkpoints(std::function<bool()> sync, bool holdFirst) : state_(std::make_shared<State>()) {
  state_->sync = std::move(sync);
  state_->holdFirst = holdFirst;
  // A process that exits other than from main (a lost display) makes its
  // recordings' last checkpoints first.
  static const bool awaitedAtExit = std::atexit(AwaitAll) == 0;
  static_cast<void>(awaitedAtExit);
  state_->onWorker = StartReleaseThread([state = state_] { Work(state); });
}

Checkpoints::~Checkpoints() {
  if (!state_->finishing) Finish({});
}

void Checkpoints::Listed() {
  Lock hold(state_->mutex);
  state_->listed = true;
  if (state_->onWorker) {
    state_->wake.notify_all();
    return;
  }
  if (!state_->synced || Clock::now() - state_->lastStart >= kPeriod) MakeCheckpoint(*state_, hold);
}

void Checkpoints::Run(std::function<void()> job) {
  Lock hold(state_->mutex);
  if (!state_->onWorker) {
    hold.unlock();
    job();
    return;
  }
  state_->jobs.push_back(std::move(job));
  state_->wake.notify_all();
}

Checkpoints::First Checkpoints::FirstCheckpoint() const {
  const Lock hold(state_->mutex);
  return state_->first;
}

Checkpoints::First Checkpoints::AwaitFirstCheckpoint() {
  Lock hold(state_->mutex);
  if (!state_->onWorker && state_->first == First::kPending) MakeCheckpoint(*state_, hold);
  state_->firstMade.wait(hold, [&] { return state_->first != First::kPending; });
  return state_->first;
}

void Checkpoints::Release() {
  const Lock hold(state_->mutex);
  state_->held = false;
  state_->wake.notify_all();
}

std::uint64_t Checkpoints::Point() {
  const Lock hold(state_->mutex);
  return ++state_->points;
}

bool Checkpoints::Durable(std::uint64_t point) const {
  const Lock hold(state_->mutex);
  return state_->durablePoint >= point;
}

void Checkpoints::Finish(std::function<void()> last) {
  Lock hold(state_->mutex);
  if (state_->finishing) return;
  state_->finishing = true;
  state_->held = false;
  if (!state_->onWorker) {
    RunJobs(*state_, hold);
    hold.unlock();
    if (last) last();
    return;
  }
  state_->last = std::move(last);
  Endings().Begin();
  state_->wake.notify_all();
}

void Checkpoints::AwaitAll() { Endings().AwaitNone(); }

}  // namespace capture
