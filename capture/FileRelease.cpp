/*
 * Runs each job on a detached thread, or on the calling thread when none starts, and counts those
 * under way. The count and its mutex are shared by the callers, the jobs and the waiter.
 */
#include "capture/FileRelease.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace capture {
namespace {

struct Pending {
  std::mutex mutex;
  std::condition_variable closed;
  int count = 0;
};

// Never destroyed: a release may still be running while the process exits.
Pending& Releases() {
  static auto* pending = new Pending;
  return *pending;
}

bool StartDetachedThread(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

ThreadStarter StartReleaseThread = StartDetachedThread;

void RunInBackground(std::function<void()> job) {
  Pending& pending = Releases();
  {
    std::lock_guard lock(pending.mutex);
    // Counted before the thread starts, so a wait that follows at once cannot miss the job.
    ++pending.count;
  }
  const auto counted = [job = std::move(job), &pending] {
    job();
    std::lock_guard lock(pending.mutex);
    if (--pending.count == 0) pending.closed.notify_all();
  };
  // The starter gets a copy, so the job is still whole here after a refusal.
  if (!StartReleaseThread(counted)) counted();
}

void ReleaseInBackground(platform::OwnedFile file) {
  // std::function needs a copyable job, hence the shared pointer. The explicit Reset closes the
  // file before the count drops, even while copies of the job live on.
  RunInBackground([file = std::make_shared<platform::OwnedFile>(std::move(file))] { file->Reset(); });
}

bool AwaitReleases() {
  Pending& pending = Releases();
  std::unique_lock lock(pending.mutex);
  if (pending.count == 0) return false;
  pending.closed.wait(lock, [&] { return pending.count == 0; });
  return true;
}

}  // namespace capture
