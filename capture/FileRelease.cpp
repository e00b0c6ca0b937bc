/*
 * Counting a job before its thread starts lets a wait on the shared count cover threads that have
 * yet to run.
 */
#include "capture/FileRelease.h"

#include <memory>
#include <system_error>
#include <thread>

#include "capture/WorkCount.h"

namespace capture {
namespace {

// Never destroyed: a release may still be running while the process exits.
WorkCount& Releases() {
  static auto* pending = new WorkCount;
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
  WorkCount& pending = Releases();
  pending.Begin();
  const auto counted = [job = std::move(job), &pending] {
    job();
    pending.End();
  };
  // The starter gets a copy, so the job is still here to run when no thread starts.
  if (!StartReleaseThread(counted)) counted();
}

void ReleaseInBackground(platform::OwnedFile file) {
  // std::function needs a copyable callable, so its copies share the one file through a pointer.
  RunInBackground([file = std::make_shared<platform::OwnedFile>(std::move(file))] { file->Reset(); });
}

bool AwaitReleases() { return Releases().AwaitNone(); }

}  // namespace capture
