// Makes a recording durable against a power cut or a system crash, which
// lose what only the page cache holds, without the writer ever waiting for
// the disk: a worker of its own syncs the file within kPeriod of a frame
// being listed (a checkpoint), so that a cut loses the frames since the last
// one at most; a slow disk spaces the checkpoints out and delays no frame.
// The writer only marks what it wrote, under a lock no sync is made under.
// The first checkpoint can be held for the writer: the new file takes its
// name only once its bytes are durable, and the worker makes no further
// sync until the writer has handed it the turn back (Release), so that the
// writer may change what the sync works on meanwhile. Where no thread can
// be started, the syncs are made on the writer's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace capture {

class Checkpoints {
 public:
  // Longest wait between a frame listed and the checkpoint's start.
  static constexpr std::chrono::milliseconds kPeriod{500};

  // `sync` makes every write made before it durable; false when it could not.
  // With `holdFirst`, the worker waits after the first checkpoint until Release.
  Checkpoints(std::function<bool()> sync, bool holdFirst);
  // Finishes with nothing to do after the last checkpoint, unless Finish ran.
  ~Checkpoints();
  Checkpoints(const Checkpoints&) = delete;
  Checkpoints& operator=(const Checkpoints&) = delete;

  // Frames were written and listed: a checkpoint follows.
  void Listed();
  // Runs `job` on the worker before its next sync (a folder's own sync).
  void Run(std::function<void()> job);

  enum class First { kPending, kSynced, kFailed };
  // Where the first checkpoint stands; never waits.
  First FirstCheckpoint() const;
  // Waits for the first checkpoint, for a writer that cannot go on without it.
  First AwaitFirstCheckpoint();
  // The writer is done with what the held first checkpoint let it do.
  void Release();

  // A point in the writes made so far, and whether a checkpoint begun after
  // it has been made; never waits.
  std::uint64_t Point();
  bool Durable(std::uint64_t point) const;

  // The recording is over: the jobs handed over, then `last`, which makes
  // the last syncs itself, on the worker; returns at once.
  void Finish(std::function<void()> last);

  // Waits until every worker of the process has made its last checkpoint:
  // before the process ends, and before a file is opened that a recording
  // just ended may still have to name.
  static void AwaitAll();

  struct State;  // what the writer and the worker share (Checkpoints.cpp)

 private:
  std::shared_ptr<State> state_;
};

}  // namespace capture
